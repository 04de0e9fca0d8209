#include "pages/club/resources_page.h"

#include "core/log.h"
#include "core/resource_file.h"
#include "core/session.h"
#include "pages/club/club_parts.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_divider.h"
#include "ui/lz_empty.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kTag = QStringLiteral("resources");

// The 34 x 34 extension box of a card.
class ExtBox : public QWidget
{
public:
    explicit ExtBox(const QString &ext, QWidget *parent = nullptr)
        : QWidget(parent), m_text(ext.isEmpty() ? QStringLiteral("FILE") : ext.toUpper())
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFF1EDFF));
        p.drawRoundedRect(rect(), 9, 9);
        QFont f = font();
        f.setPixelSize(m_text.size() > 3 ? 9 : 11);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(QColor(Lz::kBrand));
        p.drawText(rect(), Qt::AlignCenter, QFontMetrics(f).elidedText(m_text, Qt::ElideRight, 32));
    }

private:
    QString m_text;
};

// What a card shows of each item, to tell whether a reloaded list changed.
QString listKey(const QList<ResourceItem> &items)
{
    QStringList out;
    for (const ResourceItem &r : items)
        out << QStringList{QString::number(r.id), QString::number(r.downloads), QString::number(r.points), r.name,
                           r.desc, r.category, r.size, r.ext, r.uploader, r.version,
                           r.downloaded ? QStringLiteral("1") : QStringLiteral("0")}
                   .join(QChar(0x1f));
    return out.join(QChar(0x1e));
}

} // namespace

ResourcesPage::ResourcesPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    LzSearchOptions so;
    so.width = 240;
    so.onSubmitted = [this](const QString &) { load(); };
    m_search = new LzSearch(QStringLiteral("搜索资源…"), so);
    auto *refresh = ClubParts::refreshButton([this] { load(); });
    column->addWidget(new LzPageHead(QStringLiteral("资源中心"), QStringLiteral("模板、工具、素材，积分下载"),
                                     QStringLiteral("inventory_2"), {m_search, refresh}));

    auto *chips = new QWidget;
    auto *chipRow = new LzFlowLayout(6, 6, chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (const QString &c : categories()) {
        auto *chip = new LzChip(c, c == m_cat, [this, c] { setCategory(c); });
        m_chips << chip;
        chipRow->addWidget(chip);
    }
    column->addWidget(chips);

    auto *saved = new QWidget;
    m_savedBox = new QVBoxLayout(saved);
    m_savedBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(saved);

    auto *bodyHost = new QWidget;
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyHost);
    column->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(content));

    rebuild();
    load();
}

QStringList ResourcesPage::categories()
{
    return {QStringLiteral("全部"), QStringLiteral("模板"), QStringLiteral("工具"), QStringLiteral("素材"),
            QStringLiteral("文档")};
}

void ResourcesPage::setCategory(const QString &cat)
{
    m_cat = cat;
    for (LzChip *chip : m_chips)
        chip->setSelected(chip->text() == cat);
    load();
}

LzBtn *ResourcesPage::downloadButton(qint64 id) const
{
    return m_cards.value(id).button;
}

LzText *ResourcesPage::progressText(qint64 id) const
{
    return m_cards.value(id).progress;
}

void ResourcesPage::toast(const QString &text)
{
    lzQueuedToast(this, text);
}

QCoro::Task<> ResourcesPage::load()
{
    const LoadGen::Ticket ticket = m_loads.start(this);
    const ClubApi api = m_api;
    const QString cat = m_cat;
    const QString kw = m_search->text().trimmed();
    m_loading = true;
    m_error.clear();
    rebuild();
    try {
        const QList<ResourceItem> list = co_await api.resources(cat, kw);
        if (ticket.stale())
            co_return;
        m_items = list;
        m_loading = false;
        rebuild();
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        m_error = ClubParts::failure(e);
        Log::w(kTag, m_error);
        m_loading = false;
        rebuild();
    }
}

QCoro::Task<> ResourcesPage::download(ResourceItem item)
{
    const QPointer<ResourcesPage> self(this);
    const ClubApi api = m_api;
    const QString origin = m_api.origin();
    m_downloading = item.id;
    m_savedPath.clear();
    setBusy(item.id, true);
    rebuild();

    QString path;
    ClubDownload got;
    try {
        got = co_await api.resourceDownload(item.id);
        if (got.url.isEmpty())
            throw ResourceFailure(QStringLiteral("服务端没有给出文件地址"));
        const std::optional<QUrl> url = ResourceFile::address(origin, got.url);
        if (!url)
            throw ResourceFailure(QStringLiteral("文件地址无效"));
        const QString dir = ResourceFile::folder();
        const std::optional<QString> target = ResourceFile::inside(dir, ResourceFile::safeName(got.name, item.ext));
        if (!target)
            throw ResourceFailure(QStringLiteral("文件名无效"));
        path = *target;
        const qint64 id = item.id;
        std::function<void(qint64, qint64)> progress = [self, id](qint64 received, qint64 total) {
            if (!self)
                return;
            if (LzText *t = self->progressText(id)) {
                t->setText(total > 0 ? QStringLiteral("%1%").arg(received * 100 / total)
                                     : QStringLiteral("%1 KB").arg(received / 1024));
                t->show();
            }
        };
        co_await ResourceFile::fetch(*url, path, progress);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = ClubParts::failure(e);
        Log::w(kTag, text);
        if (m_downloading == item.id)
            m_downloading.reset();
        setBusy(item.id, false);
        rebuild();
        toast(text);
        co_return;
    }
    if (!self)
        co_return;
    if (m_downloading == item.id)
        m_downloading.reset();
    setBusy(item.id, false);
    m_savedPath = path;
    rebuild();
    toast(got.cost < 1 ? QStringLiteral("已下载到本地")
                       : QStringLiteral("已下载，扣除 %1 积分，余额 %2")
                             .arg(got.cost)
                             .arg(qint64(std::llround(got.balance))));
    load();
}

void ResourcesPage::setBusy(qint64 id, bool busy)
{
    const Card c = m_cards.value(id);
    if (c.button)
        c.button->setLoading(busy);
    if (c.progress && !busy) {
        c.progress->hide();
        c.progress->setText({});
    }
}

void ResourcesPage::rebuild()
{
    // The saved-file notice.
    if (m_banner && (m_savedPath.isEmpty() || m_banner->text() != QStringLiteral("已保存到：") + m_savedPath)) {
        delete m_banner;
        m_banner = nullptr;
    }
    if (!m_banner && !m_savedPath.isEmpty()) {
        const QString path = m_savedPath;
        LzBtnOptions bo;
        bo.kind = LzBtnKind::soft;
        bo.small = true;
        auto *open = new LzBtn(QStringLiteral("打开文件夹"), [path] {
            // The file manager of the platform: Explorer with the file selected where there is one.
#ifdef Q_OS_WIN
            QProcess::startDetached(QStringLiteral("explorer"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
            QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
#endif
        }, bo);
        m_banner = new LzBanner(QStringLiteral("已保存到：") + path, QStringLiteral("check_circle"), LzTagTone::gray, open);
        m_savedBox->addWidget(m_banner);
    }

    // The body: rebuilt only when what it shows changes kind or the list changed.
    QString kind;
    if (m_loading)
        kind = QStringLiteral("loading");
    else if (!m_error.isEmpty())
        kind = QStringLiteral("error:") + m_error;
    else if (m_items.isEmpty())
        kind = QStringLiteral("empty");
    else
        kind = QStringLiteral("list");
    if (m_bodyWidget && m_bodyWidget->property("kind").toString() == kind && kind != u"list")
        return;
    if (kind == u"loading" && m_bodyWidget && m_bodyWidget->property("kind").toString() == u"list") {
        return; // a reload over shown cards keeps them until the answer comes
    }
    const QString key = listKey(m_items);
    if (kind == u"list" && m_bodyWidget && m_bodyWidget->property("kind").toString() == u"list" && m_listKey == key)
        return;
    m_listKey = key;
    delete m_bodyWidget;
    m_bodyWidget = nullptr;
    m_cards.clear();

    QWidget *w = nullptr;
    if (m_loading) {
        w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 60, 0, 60);
        l->addWidget(new LzSpinnerView(LzSpinnerLook::ring(28, QColor(Lz::kBrand))), 0, Qt::AlignCenter);
    } else if (!m_error.isEmpty()) {
        LzBtnOptions bo;
        bo.kind = LzBtnKind::soft;
        auto *retry = new LzBtn(QStringLiteral("重试"), [this] { load(); }, bo);
        w = new LzCard(new LzEmpty(QStringLiteral("没拉到资源"), m_error, QStringLiteral("cloud_off"), retry));
    } else if (m_items.isEmpty()) {
        w = new LzCard(new LzEmpty(QStringLiteral("这个分类下还没有资源"), QStringLiteral("换个分类或关键词试试"),
                                   QStringLiteral("inventory_2")));
    } else {
        w = new QWidget;
        auto *flow = new LzFlowLayout(12, 12, w);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setLineAlignment(Qt::AlignTop); // cards of a line share their top
        for (const ResourceItem &r : m_items) {
            Card c;
            flow->addWidget(card(r, c));
            m_cards.insert(r.id, c);
        }
    }
    w->setProperty("kind", kind);
    m_bodyWidget = w;
    m_body->addWidget(w);
    if (m_downloading)
        setBusy(*m_downloading, true);
}

QWidget *ResourcesPage::card(const ResourceItem &r, Card &out)
{
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ExtBox(r.ext));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new LzText(r.name, {.size = 14, .weight = 600, .color = QColor(Lz::kText)}));
    names->addWidget(new LzText(r.category + QStringLiteral(" · ") + r.size + QStringLiteral(" · v") + r.version,
                                {.size = 12, .color = QColor(Lz::kMutedText)}));
    top->addLayout(names, 1);
    v->addLayout(top);

    auto *desc = new LzText(r.desc, {.size = 13, .color = QColor(Lz::kSecondaryText), .maxLines = 2});
    v->addWidget(desc);
    v->addWidget(new LzDivider);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const LzText::Style grey{.size = 12, .color = QColor(Lz::kMutedText)};
    row->addWidget(new LzText(QString::number(r.downloads) + QStringLiteral(" 次下载"), grey));
    row->addWidget(new LzText(QStringLiteral("by ") + r.uploader, grey), 1);
    out.progress = new LzText(QString(), {.size = 12, .color = QColor(Lz::kBrand)});
    out.progress->hide();
    row->addWidget(out.progress);
    if (r.points >= 1 && !r.downloaded)
        row->addWidget(new LzTag(QString::number(r.points) + QStringLiteral(" 积分"), LzTagTone::orange));
    LzBtnOptions bo;
    bo.kind = LzBtnKind::soft;
    bo.small = true;
    bo.icon = QStringLiteral("download");
    out.button = new LzBtn(r.downloaded ? QStringLiteral("再次下载") : QStringLiteral("下载"),
                           [this, r] { download(r); }, bo);
    row->addWidget(out.button);
    v->addLayout(row);

    LzCardOptions co;
    co.flat = true;
    auto *c = new LzCard(inner, co);
    c->setFixedWidth(388);
    out.card = c;
    return c;
}
