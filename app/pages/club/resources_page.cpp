/*
 * Implements the resources page. Category chips and the search box feed load(), which hands the
 * API's list to a ClubBoard that builds one fixed-width card per item, keyed by id. A card's
 * button starts download(), which books the download, checks the returned address and file name,
 * and streams the file while updating the card's progress text. It then shows a banner with the
 * saved path and reloads the list. m_busy, m_downloading and m_savedPath are shared by download(),
 * setBusy(), showSaved() and card(), so a card rebuilt during a download still shows it busy.
 */
#include "pages/club/resources_page.h"

#include "start/core/log.h"
#include "core/resource_file.h"
#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_divider.h"
#include "ui/lz_body_state.h"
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

// Used both as the board's tag and as the log tag for download failures.
const QString kResourcesTag = QStringLiteral("resources");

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
        // Text longer than three characters, such as "DOCX" or "FILE", gets the 9 px font.
        // Anything still too wide is elided at 32 px, two less than the box.
        f.setPixelSize(m_text.size() > 3 ? 9 : 11);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(QColor::fromRgba(Lz::kBrand));
        p.drawText(rect(), Qt::AlignCenter, QFontMetrics(f).elidedText(m_text, Qt::ElideRight, 32));
    }

private:
    QString m_text;
};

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
        // Each chip captures its own category. setCategory() finds the chip to select by its text,
        // so chip text must equal the category string.
        auto *chip = new LzChip(c, c == m_cat, [this, c] { setCategory(c); });
        m_chips << chip;
        chipRow->addWidget(chip);
    }
    column->addWidget(chips);

    auto *saved = new QWidget;
    m_savedBox = new QVBoxLayout(saved);
    m_savedBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(saved);

    auto *cards = new QWidget;
    auto *flow = new LzFlowLayout(12, 12, cards);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setLineAlignment(Qt::AlignTop); // cards of a line share their top
    // Cards are keyed by clubRowKey(id), and card() also records each card's button and progress
    // text in m_cards by id.
    m_board = std::make_unique<ClubBoard<ResourceItem>>(
        this, cards, flow,
        ClubBoardTexts{.tag = kResourcesTag,
                       .failedTitle = QStringLiteral("没拉到资源"),
                       .emptyTitle = QStringLiteral("这个分类下还没有资源"),
                       .emptyDesc = QStringLiteral("换个分类或关键词试试"),
                       .emptyIcon = QStringLiteral("inventory_2")},
        ClubBoard<ResourceItem>::Rows{.make = [this](const ResourceItem &r, bool) { return card(r); },
                                      .key = [](const ResourceItem &r) { return clubRowKey(r.id); }});
    m_board->setRetry([this] { load(); });
    column->addWidget(m_board->body());
    column->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(content));

    // Unlike the needs page, this page fetches as soon as it is constructed.
    load();
}

ResourcesPage::~ResourcesPage() = default;

bool ResourcesPage::loading() const
{
    return m_board->loading();
}

QString ResourcesPage::error() const
{
    return m_board->error();
}

QString ResourcesPage::stateTitle() const
{
    return m_board->stateTitle();
}

// Returns a reference into the board's records, valid while the board lives.
const QList<ResourceItem> &ResourcesPage::items() const
{
    return m_board->records();
}

QStringList ResourcesPage::categories()
{
    // Builds a new list on each call. The first entry equals the default m_cat, so that chip
    // starts selected.
    return {QStringLiteral("全部"), QStringLiteral("模板"), QStringLiteral("工具"), QStringLiteral("素材"),
            QStringLiteral("文档")};
}

void ResourcesPage::setCategory(const QString &cat)
{
    m_cat = cat;
    // Selects only the chip whose text matches; a category without a chip leaves none selected.
    for (LzChip *chip : m_chips)
        chip->setSelected(chip->text() == cat);
    load();
}

LzBtn *ResourcesPage::downloadButton(qint64 id) const
{
    // value() gives a default Card of null pointers for an unknown id, and a QPointer turns null
    // once its widget is deleted, so callers get null instead of a dangling pointer.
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
    const ClubApi api = m_api;
    const QString cat = m_cat;
    const QString kw = m_search->text().trimmed();
    return m_board->load([api, cat, kw] { return api.resources(cat, kw); });
}

QCoro::Task<> ResourcesPage::download(ResourceItem item)
{
    // A second click on the same resource returns at once, while other resources may download at
    // the same time.
    if (m_busy.contains(item.id))
        co_return; // that resource's download runs already
    // The coroutine resumes after each await, when the page may already be gone, so every path
    // after an await checks self before touching members.
    const QPointer<ResourcesPage> self(this);
    const ClubApi api = m_api;
    const QString origin = m_api.origin();
    // Clearing the saved path and calling showSaved() removes the previous banner while this
    // download runs.
    m_downloading = item.id;
    m_savedPath.clear();
    setBusy(item.id, true);
    showSaved();

    QString path;
    ClubDownload got;
    try {
        // The booking charges the points: what can fail without the answer fails before it.
        const QString dir = ResourceFile::folder();
        got = co_await api.resourceDownload(item.id);
        // Each check that fails throws a ResourceFailure, which the catch below turns into a log
        // line, a toast and the card leaving its busy state.
        if (got.url.isEmpty())
            throw ResourceFailure(QStringLiteral("服务端没有给出文件地址"));
        const std::optional<QUrl> url = ResourceFile::address(origin, got.url);
        if (!url)
            throw ResourceFailure(QStringLiteral("文件地址无效"));
        // target is empty when inside() rejects the safe name for dir, and the download stops
        // there.
        const std::optional<QString> target = ResourceFile::inside(dir, ResourceFile::safeName(got.name, item.ext));
        if (!target)
            throw ResourceFailure(QStringLiteral("文件名无效"));
        path = *target;
        const qint64 id = item.id;
        // The callback holds the guarded page and the id, not the label, and looks the label up on
        // each call. A card rebuilt by a reload therefore still gets updates. For example, 512000
        // of 1024000 bytes shows "50%", and 2048 bytes with an unknown total of 0 or less shows "2
        // KB".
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
        // If the page is gone, there is nothing left to reset or show.
        if (!self)
            co_return;
        const QString text = clubFailure(e);
        Log::w(kResourcesTag, text);
        // m_downloading is cleared only while it still names this item, so a download started
        // later keeps its mark.
        if (m_downloading == item.id)
            m_downloading.reset();
        setBusy(item.id, false);
        showSaved();
        toast(text);
        co_return;
    }
    if (!self)
        co_return;
    if (m_downloading == item.id)
        m_downloading.reset();
    setBusy(item.id, false);
    // The path is set only on success, so showSaved() replaces the banner with one for this file.
    m_savedPath = path;
    showSaved();
    // A cost below 1 gives the plain message. Otherwise the balance is rounded to the nearest
    // integer, e.g. a cost of 5 and a balance of 120.6 show 5 and 121.
    toast(got.cost < 1 ? QStringLiteral("已下载到本地")
                       : QStringLiteral("已下载，扣除 %1 积分，余额 %2")
                             .arg(got.cost)
                             .arg(qint64(std::llround(got.balance))));
    // Reloads so the list picks up the new download count and downloaded state.
    load();
}

void ResourcesPage::setBusy(qint64 id, bool busy)
{
    // m_busy is updated first, so cards built from now on read the right loading state.
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    // A missing card yields null pointers, which the checks below skip.
    const Card c = m_cards.value(id);
    if (c.button)
        c.button->setLoading(busy);
    // The label is only hidden and cleared when the download ends; the progress callback is what
    // shows it.
    if (c.progress && !busy) {
        c.progress->hide();
        c.progress->setText({});
    }
}

void ResourcesPage::showSaved()
{
    // The banner is kept only while it shows exactly the current path. An empty path or a
    // different one deletes it.
    if (m_banner && (m_savedPath.isEmpty() || m_banner->text() != QStringLiteral("已保存到：") + m_savedPath)) {
        delete m_banner;
        m_banner = nullptr;
    }
    // From here on, a banner exists exactly when m_savedPath is non-empty.
    if (m_banner || m_savedPath.isEmpty())
        return;
    // The button captures a copy of the path, so it still opens the right folder after m_savedPath
    // changes.
    const QString path = m_savedPath;
    LzBtnOptions bo;
    bo.kind = LzBtnKind::soft;
    bo.small = true;
    auto *open = new LzBtn(QStringLiteral("打开文件夹"), [path] {
        // The file manager of the platform: Explorer with the file selected where there is one.
#ifdef Q_OS_WIN
        QProcess::startDetached(QStringLiteral("explorer"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
        // Outside Windows, this opens the folder that holds the file without selecting it.
        QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
#endif
    }, bo);
    // The text must be built the same way as the comparison in the first check, or every call
    // would rebuild the banner.
    m_banner = new LzBanner(QStringLiteral("已保存到：") + path, QStringLiteral("check_circle"), LzTagTone::gray, open);
    m_savedBox->addWidget(m_banner);
}

QWidget *ResourcesPage::card(const ResourceItem &r)
{
    Card out;
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ExtBox(r.ext));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new LzText(r.name, {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    names->addWidget(new LzText(r.category + QStringLiteral(" · ") + r.size + QStringLiteral(" · v") + r.version,
                                {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    top->addLayout(names, 1);
    v->addLayout(top);

    auto *desc = new LzText(r.desc, {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2});
    v->addWidget(desc);
    v->addWidget(new LzDivider);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const LzText::Style grey{.size = 12, .color = QColor::fromRgba(Lz::kMutedText)};
    row->addWidget(new LzText(QString::number(r.downloads) + QStringLiteral(" 次下载"), grey));
    row->addWidget(new LzText(QStringLiteral("by ") + r.uploader, grey), 1);
    out.progress = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kBrand)});
    out.progress->hide();
    row->addWidget(out.progress);
    // The points tag appears only for paid resources that have not been downloaded yet.
    if (r.points >= 1 && !r.downloaded)
        row->addWidget(new LzTag(QString::number(r.points) + QStringLiteral(" 积分"), LzTagTone::orange));
    LzBtnOptions bo;
    bo.kind = LzBtnKind::soft;
    bo.small = true;
    bo.icon = QStringLiteral("download");
    // Reading m_busy keeps the spinner on a card rebuilt mid-download.
    bo.loading = m_busy.contains(r.id);
    // The lambda copies r, so the button downloads the item as it was when the card was built.
    out.button = new LzBtn(r.downloaded ? QStringLiteral("再次下载") : QStringLiteral("下载"),
                           [this, r] { download(r); }, bo);
    row->addWidget(out.button);
    v->addLayout(row);

    LzCardOptions co;
    co.flat = true;
    auto *c = new LzCard(inner, co);
    c->setFixedWidth(388);
    // insert() replaces any earlier entry for the same id, so m_cards follows the newest card.
    m_cards.insert(r.id, out);
    return c;
}
