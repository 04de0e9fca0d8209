/*
 * Builds the account centre's tabbed list card. A row of three chips picks orders, signed-in
 * devices or notices, and a stacked widget holds a spinner page followed by one scrolling page per
 * tab. Each tab page holds a keyed row list, an empty-state placeholder and an optional footnote.
 * apply() turns an AccountData snapshot into keyed items whose second field joins every shown
 * value, so items differ whenever any shown value differs. The row builders make one card per
 * record. Taps and buttons report back through the selectPanel, revoke and read callbacks copied
 * from AccountActions.
 */
#include "pages/account/account_sections.h"

#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_empty.h"
#include "ui/lz_icon.h"
#include "ui/lz_keyed_rows.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// A light card for one list item.
LzCard *itemCard(std::function<void()> onTap = {})
{
    // With an empty onTap the card gets no tap action; noticeRow passes one for notices that are
    // already read.
    auto *card = new LzCard(nullptr, {.padding = QMargins(12, 10, 12, 10), .onTap = std::move(onTap), .flat = true,
                                      .color = QColor::fromRgba(0xFFFAFBFD), .radius = 10});
    card->body()->setSpacing(6);
    return card;
}

// Joins with the ASCII unit separator, which keeps field boundaries distinct: ("ab","c") and
// ("a","bc") give different strings.
QString join(const QStringList &fields) { return fields.join(QChar(0x1f)); }

// Keep this in step with noticeKind: both map the same three kind codes, and any other code falls
// back to a neutral tone and a generic label.
LzTagTone noticeTone(const QString &kind)
{
    if (kind == QLatin1String("audit"))
        return LzTagTone::orange;
    if (kind == QLatin1String("expire"))
        return LzTagTone::red;
    if (kind == QLatin1String("system"))
        return LzTagTone::blue;
    return LzTagTone::gray;
}

QString noticeKind(const QString &kind)
{
    if (kind == QLatin1String("audit"))
        return QStringLiteral("审核");
    if (kind == QLatin1String("expire"))
        return QStringLiteral("到期");
    if (kind == QLatin1String("system"))
        return QStringLiteral("公告");
    return QStringLiteral("消息");
}

// A small red dot (an unread notice).
class Dot : public QWidget
{
public:
    Dot() { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Lz::kDanger));
        // The ellipse fills the whole 7x7 rect, which gives a circle, and with no pen nothing is
        // drawn past the widget's edge.
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

AccountListPanel::AccountListPanel(AccountActions actions) : m_actions(std::move(actions)), m_card(new LzCard)
{
    QVBoxLayout *b = m_card->body();
    b->setSpacing(12);
    auto *chips = new QWidget;
    auto *cl = AccountLook::hbox(chips, 8);
    const QStringList labels{QStringLiteral("订单"), QStringLiteral("登录设备"), QStringLiteral("通知")};
    for (int i = 0; i < labels.size(); ++i) {
        // The callback is copied so each chip's lambda holds it by value and does not capture
        // this. Chip i reports index i, which matches stack page i + 1.
        const auto select = m_actions.selectPanel;
        // Only the first chip starts selected; apply() later selects the chip for the real panel.
        auto *chip = new LzChip(labels[i], i == 0, [select, i] { select(i); }, 0);
        cl->addWidget(chip);
        m_chips << chip;
    }
    cl->addStretch(1);
    b->addWidget(chips);

    m_tabs = new QStackedWidget;
    // Stack page 0 is the loading spinner and the tab pages follow at 1 to 3, which is why apply()
    // shows panel + 1.
    auto *spin = new QWidget;
    auto *sl = AccountLook::vbox(spin, 0);
    auto *spinner = new LzSpinnerView(26);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    sl->addWidget(spinner, 0, Qt::AlignCenter);
    m_tabs->addWidget(spin);
    // Each entry holds the empty-state title, description, icon name and footnote. An empty
    // footnote adds no label.
    const QList<std::array<QString, 4>> tabs{
        {QStringLiteral("还没有订单"), QStringLiteral("会员与服务开通记录会出现在这里"), QStringLiteral("receipt_long"),
         QStringLiteral("退款与发票在网页端办理，客户端只做查询。")},
        {QStringLiteral("没有已绑定的设备"), QStringLiteral("登录过的客户端会出现在这里，可以远程下线"),
         QStringLiteral("devices"), QStringLiteral("在线判定：5 分钟内有心跳。与网页端「客户端在线」是同一个来源。")},
        {QStringLiteral("没有新通知"), QStringLiteral("作品审核结果、会员到期提醒会出现在这里"),
         QStringLiteral("notifications_none"), QString()},
    };
    for (const auto &[title, desc, icon, note] : tabs) {
        auto *scroll = new LzScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget;
        auto *il = AccountLook::vbox(inner, 10);
        auto *list = new LzKeyedRows;
        il->addWidget(list);
        auto *empty = new LzEmpty(title, desc, icon);
        il->addWidget(empty);
        // Stays null for a tab without a footnote. m_notes still keeps the slot, so its indexes
        // line up with m_lists and m_empties.
        QWidget *noteLabel = nullptr;
        if (!note.isEmpty()) {
            noteLabel = AccountLook::text(note, 12, Lz::kMutedText, 400, 0);
            il->addWidget(noteLabel);
        }
        il->addStretch(1);
        scroll->setWidget(inner);
        // Neither the viewport nor the inner widget paints a background, so the card's own fill
        // shows through.
        scroll->viewport()->setAutoFillBackground(false);
        inner->setAutoFillBackground(false); // setWidget turned it on
        m_tabs->addWidget(scroll);
        m_lists << list;
        m_empties << empty;
        m_notes << noteLabel;
    }
    b->addWidget(m_tabs, 1);
}

void AccountListPanel::apply(const AccountData &data)
{
    // Chip badges: orders and devices show the list length, while notices show the unread count,
    // not the number of notices.
    const QList<int> counts{int(data.orders.size()), int(data.devices.size()), int(data.notices.unread)};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setSelected(i == data.panel);
        m_chips[i]->setCount(counts[i]);
    }

    // Records without an id get no key: their rows are made afresh each time.
    QList<LzKeyedRows::Item> orders;
    for (const AppOrder &o : data.orders)
        orders.append({o.orderNo,
                       join({o.orderNo, o.subject, o.createdAt, o.payway, o.status, o.statusText, QString::number(o.amount)}),
                       [this, o] { return orderRow(o); }});
    QList<LzKeyedRows::Item> devices;
    for (const AppDevice &d : data.devices)
        devices.append({d.deviceId,
                        join({d.deviceId, d.deviceName, d.platform, d.lastSeen, QString::number(d.online),
                              QString::number(d.current)}),
                        [this, d] { return deviceRow(d); }});
    QList<LzKeyedRows::Item> notices;
    // For example, a notice with id 42 gets key "42", while id 0 or a negative id gets an empty
    // key.
    for (const AppNotice &n : data.notices.list)
        notices.append({n.id > 0 ? QString::number(n.id) : QString(),
                        join({QString::number(n.id), n.kind, n.title, n.body, n.createdAt, QString::number(n.read)}),
                        [this, n] { return noticeRow(n); }});
    const QList<QList<LzKeyedRows::Item>> all{orders, devices, notices};
    // Indexes 0 to 2 depend on the lists, placeholders and notes having been built in the same
    // order as the chips and the data lists here. A list and its placeholder are never both
    // visible, and a footnote shows only beside a non-empty list.
    for (int i = 0; i < 3; ++i) {
        m_lists[i]->apply(all[i]);
        m_lists[i]->setVisible(!all[i].isEmpty());
        m_empties[i]->setVisible(all[i].isEmpty());
        if (m_notes[i])
            m_notes[i]->setVisible(!all[i].isEmpty());
    }
    // While loading, the spinner page shows whatever the panel is. Otherwise panel 1 (devices),
    // for example, shows stack page 2.
    m_tabs->setCurrentIndex(data.loading ? 0 : data.panel + 1);
}

QWidget *AccountListPanel::orderRow(const AppOrder &o) const
{
    LzCard *card = itemCard();
    auto *row = new QWidget;
    auto *l = AccountLook::hbox(row, 10);
    auto *texts = new QWidget;
    auto *t = AccountLook::vbox(texts, 3);
    // A missing subject falls back to a generic label, so the title line is never blank.
    t->addWidget(AccountLook::text(o.subject.isEmpty() ? QStringLiteral("订单") : o.subject, 13.5, Lz::kText, 600));
    t->addWidget(AccountLook::text(o.orderNo + QStringLiteral(" · ") + o.createdAt, 11.5, Lz::kMutedText));
    l->addWidget(texts, 1);
    if (!o.payway.isEmpty())
        l->addWidget(new LzTag(o.payway, LzTagTone::gray));
    // Only the status codes "paid" and "success" give a green tag; every other status is orange.
    // The tag text prefers statusText and uses the raw status only when statusText is empty.
    const bool paid = o.status == QLatin1String("paid") || o.status == QLatin1String("success");
    l->addWidget(new LzTag(o.statusText.isEmpty() ? o.status : o.statusText,
                           paid ? LzTagTone::green : LzTagTone::orange));
    auto *amount =
        new LzText(AccountLook::money(o.amount),
                   {.size = 15, .weight = 700, .color = QColor::fromRgba(Lz::kText), .align = Qt::AlignRight});
    // The 72 px minimum keeps short amounts such as ¥0.00 from shrinking below that width.
    amount->setMinimumWidth(72);
    l->addWidget(amount);
    // Only the number is copied into the button's lambda. The toast is anchored to this row's
    // card.
    const QString orderNo = o.orderNo;
    l->addWidget(new LzBtn(QStringLiteral("复制单号"), [card, orderNo] {
        // The clipboard pointer is checked before use; the toast is shown even when there is no
        // clipboard.
        if (QClipboard *clip = QGuiApplication::clipboard())
            clip->setText(orderNo);
        lzToast(card, QStringLiteral("订单号已复制"));
    }, {.kind = LzBtnKind::ghost, .tiny = true}));
    card->body()->addWidget(row);
    return card;
}

QWidget *AccountListPanel::deviceRow(const AppDevice &d) const
{
    LzCard *card = itemCard();
    auto *row = new QWidget;
    auto *l = AccountLook::hbox(row, 12);
    // Any platform containing "win" in any letter case, for example "Windows 11", gets the desktop
    // icon; everything else gets the phone icon.
    const bool desktop = d.platform.toLower().contains(QStringLiteral("win"));
    l->addWidget(new LzIcon(desktop ? QStringLiteral("desktop_windows") : QStringLiteral("smartphone"), 22,
                            QColor::fromRgba(d.online ? 0xFF12B76A : Lz::kMutedText)));
    auto *texts = new QWidget;
    auto *t = AccountLook::vbox(texts, 3);
    auto *nameRow = new QWidget;
    auto *nl = AccountLook::hbox(nameRow, 6);
    nl->addWidget(
        AccountLook::text(d.deviceName.isEmpty() ? QStringLiteral("未命名设备") : d.deviceName, 13.5, Lz::kText, 600));
    if (d.current)
        nl->addWidget(new LzTag(QStringLiteral("本机"), LzTagTone::brand));
    nl->addStretch(1);
    t->addWidget(nameRow);
    t->addWidget(AccountLook::text(d.lastSeen.isEmpty() ? QStringLiteral("没有心跳记录")
                                                        : QStringLiteral("最近在线 ") + d.lastSeen,
                                   11.5, Lz::kMutedText));
    l->addWidget(texts, 1);
    l->addWidget(new LzTag(d.online ? QStringLiteral("在线") : QStringLiteral("离线"),
                           d.online ? LzTagTone::green : LzTagTone::gray, true));
    // The current device gets no sign-out button, so this list never offers to revoke the session
    // in use.
    if (!d.current) {
        const auto revoke = m_actions.revoke;
        l->addWidget(
            new LzBtn(QStringLiteral("下线"), [revoke, d] { revoke(d); }, {.kind = LzBtnKind::danger, .tiny = true}));
    }
    card->body()->addWidget(row);
    return card;
}

QWidget *AccountListPanel::noticeRow(const AppNotice &n) const
{
    // Only unread notices get a tap action and a pointing cursor, and tapping hands the copied
    // notice to the read callback.
    std::function<void()> onTap;
    if (!n.read) {
        const auto read = m_actions.read;
        onTap = [read, n] { read(n); };
    }
    LzCard *card = itemCard(onTap);
    auto *head = new QWidget;
    auto *l = AccountLook::hbox(head, 8);
    l->addWidget(new LzTag(noticeKind(n.kind), noticeTone(n.kind)));
    // Unread titles are drawn bold at weight 700; read titles use the normal weight of 400.
    l->addWidget(AccountLook::text(n.title, 13.5, Lz::kText, n.read ? 400 : 700), 1);
    if (!n.read)
        l->addWidget(new Dot, 0, Qt::AlignVCenter);
    l->addWidget(AccountLook::text(n.createdAt, 11.5, Lz::kMutedText));
    card->body()->addWidget(head);
    // The body text appears only when non-empty, so a notice with no body is just its head row.
    if (!n.body.isEmpty())
        card->body()->addWidget(AccountLook::text(n.body, 12.5, Lz::kSecondaryText, 400, 0));
    if (!n.read)
        card->setCursor(Qt::PointingHandCursor);
    return card;
}
