/*
 * Lists the material files kept on the engine, lets the user import, annotate, delete or hand them
 * to publishing, and keeps the screen in step with the gateway connection. `load` fetches
 * `/api/uploads` and passes the reply through `UploadLibrary::fromJson` to `applyLibrary`, which
 * stores the items. `applyShown` then filters them by kind and name, and `rebuild` redraws the
 * chips, list state and footer. `m_items` and `m_lowerNames` are parallel by index, and `m_shown`
 * holds indices into both. `LzRowList` recycles `ContentRow` widgets through `bindRow`, and
 * `fitColumns` recomputes column widths whenever the list viewport is resized. Uploads run one
 * file at a time, and each upload, edit or delete ends by reloading the list.
 */
#include "pages/workspace/content_page.h"

#include "core/api.h"
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "start/core/json_read.h"
#include "core/launcher.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/platform_api.h"
#include "pages/workspace/engine_offline.h"
#include "pages/shell/page_frame.h"
#include "core/publish/topic_tags.h"
#include "ui/confirm_dialog.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_accessible.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_columns.h"
#include "ui/lz_dialog.h"
#include "ui/lz_divider.h"
#include "ui/lz_field.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_row_list.h"
#include "ui/lz_search.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Log tag for every warning this page writes.
const QString kContentTag = QStringLiteral("content");
// Fixed height of every list row, handed to LzRowList.
constexpr int kRowHeight = 58;
// The columns at full width: the name asks for this much (its icon included) and takes the rest;
// type, size, import time and actions as given.
constexpr int kNameAsk = 300;
// Narrowest the name column may become when `fitColumns` squeezes the columns.
constexpr int kNameLeast = 110;
// Ordered name, type, size, time, actions; `ContentRow::setColumns` and the header both rely on
// this order and skip index 0 because the name column stretches.
const QList<int> kColumnAsks{kNameAsk, 90, 90, 140, 186};
// Matches the 14-pixel side margins of `ContentRow`, so header and rows line up; `fitColumns`
// subtracts it once per side.
constexpr int kRowInset = 14;
constexpr int kCellGap = 8; // between a cell's text and the next column

// Empty until `setFilePickerForTest` sets it; while set, `pickAndUpload` calls it instead of
// opening a file dialog.
std::function<QStringList()> &filePicker()
{
    static std::function<QStringList()> picker;
    return picker;
}

// Fixed one-decimal text, e.g. 1536 / 1024.0 = 1.5 gives "1.5".
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

LzText *cell(const QString &text, qreal size, QRgb colour, int weight = 400)
{
    return new LzText(text, {.size = size, .weight = weight, .color = QColor::fromRgba(colour)});
}

// One file of the list: icon, name and annotation, type, size, import time and the actions.
class ContentRow : public QWidget
{
public:
    // Both icon tiles are built up front and `bind` shows exactly one, so a recycled row never has
    // to rebuild its layout.
    explicit ContentRow(ContentPage *page) : m_page(page)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(0);
        m_video = new LzIconTile(QStringLiteral("movie"), 32, 8, QColor::fromRgba(Lz::kBrandTint), 17,
                                 QColor::fromRgba(Lz::kBrand));
        // Every kind but a video shows the picture.
        m_image = new LzIconTile(QStringLiteral("image"), 32, 8, QColor::fromRgba(0xFFEAF3FF), 17,
                                 QColor::fromRgba(0xFF2E90FA));
        row->addWidget(m_video);
        row->addWidget(m_image);
        row->addSpacing(10);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->setContentsMargins(0, 0, 8, 0);
        m_display = cell(QString(), 13, Lz::kText, 500);
        m_sub = cell(QString(), 11.5, Lz::kMutedText);
        names->addStretch(1);
        names->addWidget(m_display);
        names->addWidget(m_sub);
        names->addStretch(1);
        row->addLayout(names, 1);
        auto *typeBox = new QWidget;
        auto *typeRow = new QHBoxLayout(typeBox);
        typeRow->setContentsMargins(0, 0, 0, 0);
        m_type = new LzTag(QString(), LzTagTone::brand);
        typeRow->addWidget(m_type);
        typeRow->addStretch(1);
        row->addWidget(typeBox);
        m_size = cell(QString(), 12.5, Lz::kSecondaryText);
        row->addWidget(m_size);
        m_mtime = cell(QString(), 12.5, Lz::kSecondaryText);
        row->addWidget(m_mtime);
        auto *actions = new QWidget;
        auto *act = new QHBoxLayout(actions);
        act->setContentsMargins(0, 0, 0, 0);
        act->setSpacing(6);
        // The lambdas read `m_item` when clicked, not when built, so a recycled row always acts on
        // the item it currently shows.
        m_buttons = {new LzBtn(QStringLiteral("去发布"), [this] { m_page->handOver(m_item); },
                               {.kind = LzBtnKind::soft, .tiny = true}),
                     new LzBtn(QStringLiteral("标注"), [this] { m_page->edit(m_item); },
                               {.kind = LzBtnKind::ghost, .tiny = true}),
                     new LzBtn(QStringLiteral("删除"), [this] { m_page->remove(m_item); },
                               {.kind = LzBtnKind::danger, .tiny = true})};
        for (LzBtn *b : m_buttons)
            act->addWidget(b);
        act->addStretch(1);
        row->addWidget(actions);
        // Same order as `kColumnAsks[1..4]`, which is why `setColumns` reads `widths[i + 1]`.
        m_cells = {typeBox, m_size, m_mtime, actions};
        setColumns(kColumnAsks);
    }

    // The widths of the name, type, size, time and action columns; the name takes what is left.
    void setColumns(const QList<int> &widths)
    {
        // `widths` needs at least one more entry than `m_cells`; `widths[0]` is ignored because
        // the name column takes the remaining space.
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells[i]->setFixedWidth(widths[i + 1]);
    }

    const UploadItem &item() const { return m_item; }

    void bind(const UploadItem &item)
    {
        // `m_bound` makes sure the first bind fills the widgets even when the item equals the
        // default-constructed `m_item`.
        if (item == m_item && m_bound)
            return;
        m_bound = true;
        m_item = item;
        const bool video = item.kind == QLatin1String("video");
        const bool image = item.kind == QLatin1String("image");
        m_video->setVisible(video);
        // The picture tile covers every kind other than video, including plain files.
        m_image->setVisible(!video);
        m_display->setText(item.display());
        // Tags win over the title: tags {"a","b"} give "#a #b"; with only a title, the sub line
        // shows the file name.
        const bool annotated = !item.title.isEmpty() || !item.tags.isEmpty();
        m_sub->setVisible(annotated);
        if (annotated)
            m_sub->setText(item.tags.isEmpty() ? item.name
                                               : QStringLiteral("#") + item.tags.join(QStringLiteral(" #")));
        if (video) {
            m_type->setText(QStringLiteral("视频"));
            m_type->setTone(LzTagTone::brand);
        } else {
            m_type->setText(image ? QStringLiteral("图片") : QStringLiteral("文件"));
            m_type->setTone(LzTagTone::blue);
        }
        m_size->setText(item.sizeText());
        m_mtime->setText(item.mtime);
        // The row's buttons say which file they act on.
        for (LzBtn *b : m_buttons)
            LzAccessible::setDescription(b, item.display());
    }

protected:
    // Draws only a 1-pixel separator along the bottom, inset 14 pixels on each side to match the
    // row margins.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(14, height() - 1, width() - 28, 1), QColor::fromRgba(Lz::kLine));
    }

private:
    ContentPage *m_page;
    UploadItem m_item;
    bool m_bound = false;
    LzIconTile *m_video;
    LzIconTile *m_image;
    LzText *m_display;
    LzText *m_sub;
    LzTag *m_type;
    LzText *m_size;
    LzText *m_mtime;
    QList<QWidget *> m_cells;
    QList<LzBtn *> m_buttons;
};

// The column titles; the widths of all but the first follow the rows.
QWidget *listHeader(QList<LzText *> *cells)
{
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(kRowInset, 10, kRowInset, 10);
    row->setSpacing(0);
    const char *titles[] = {"素材", "类型", "大小", "导入时间", "操作"};
    for (const char *text : titles) {
        LzText *t = cell(QString::fromUtf8(text), 12, Lz::kMutedText, 500);
        // Only the first title, added while `cells` is still empty, gets stretch 1; it is the name
        // column.
        row->addWidget(t, cells->isEmpty() ? 1 : 0);
        *cells << t;
    }
    // The header cells are appended to the caller's list so `fitColumns` can later resize them
    // together with the rows.
    for (int i = 1; i < cells->size(); ++i)
        (*cells)[i]->setFixedWidth(kColumnAsks[i]);
    return head;
}

// The widest of texts in font, in whole pixels.
int widest(const QStringList &texts, const QFont &font)
{
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (const QString &t : texts)
        w = qMax(w, fm.horizontalAdvance(t));
    return int(std::ceil(w));
}

// The widest of texts in font, in whole pixels, measuring each shape once: a text takes the room
// it would with every digit the font's widest, so times and sizes that differ only in their digits
// are one shape.
int widestShape(const QStringList &texts, const QFont &font)
{
    const QFontMetricsF fm(font);
    // Finds the digit with the largest advance; on a tie the lower digit is kept.
    QChar wide = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(wide))
            wide = QChar(d);
    QSet<QString> shapes;
    // Each text is a copy, so replacing its digits leaves the caller's list untouched; e.g.
    // "10:05" and "12:37" become one entry if their non-digit characters match.
    for (QString t : texts) {
        for (QChar &c : t)
            if (c >= u'0' && c <= u'9')
                c = wide;
        shapes.insert(t);
    }
    return widest(QStringList(shapes.begin(), shapes.end()), font);
}

// Placeholder for the list while loading: five 48-pixel skeleton bars in a card, kept at the top
// by the stretch below them.
QWidget *loadingBars()
{
    auto *card = new LzCard;
    card->body()->setSpacing(10);
    for (int i = 0; i < 5; ++i)
        card->body()->addWidget(new LzSkeleton(48));
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    col->addStretch(1);
    return box;
}

} // namespace

QString UploadItem::sizeText(qint64 bytes)
{
    // Below 1024 bytes the count is shown whole, e.g. 900 gives "900 B"; negative values also land
    // here.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return oneDecimal(bytes / 1024.0) + QStringLiteral(" KB");
    // At 1 GiB and above, two decimals: 1610612736 bytes gives "1.50 GB".
    if (bytes >= 1073741824)
        return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return oneDecimal(bytes / 1048576.0) + QStringLiteral(" MB");
}

QString UploadItem::totalText(qint64 bytes)
{
    // Below 1 MiB the total is whole kilobytes with no decimals, e.g. 2048 gives "2 KB" and 0
    // gives "0 KB".
    if (bytes < 1048576)
        return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KB");
    if (bytes >= 1073741824)
        return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return oneDecimal(bytes / 1048576.0) + QStringLiteral(" MB");
}

UploadItem UploadItem::fromJson(const QJsonObject &o)
{
    UploadItem u;
    u.name = JsonRead::text(o, QStringLiteral("name"));
    u.path = JsonRead::text(o, QStringLiteral("path"));
    u.mtime = JsonRead::text(o, QStringLiteral("mtime"));
    // A missing kind becomes "file", which `ContentRow::bind` shows as the generic file tag with
    // the picture icon.
    u.kind = JsonRead::text(o, QStringLiteral("kind"), QStringLiteral("file"));
    u.title = JsonRead::text(o, QStringLiteral("title"));
    u.note = JsonRead::text(o, QStringLiteral("note"));
    // Tags whose text comes out empty are dropped, so they never show as a bare "#".
    for (const QJsonValue &t : JsonRead::list(o, QStringLiteral("tags"))) {
        const QString text = JsonLenient::text(t);
        if (!text.isEmpty())
            u.tags << text;
    }
    u.size = JsonRead::integer(o, QStringLiteral("size"));
    return u;
}

UploadLibrary UploadLibrary::fromJson(const QJsonValue &reply)
{
    // A non-object reply throws instead of returning an empty library, so `load` shows an error
    // rather than "empty".
    if (!reply.isObject())
        throw RecordError(QStringLiteral("素材列表不是对象"));
    const QJsonObject o = reply.toObject();
    UploadLibrary lib;
    const QList<QJsonObject> list = JsonRead::objects(o, QStringLiteral("list"));
    lib.items.reserve(list.size());
    for (const QJsonObject &item : list)
        lib.items.append(UploadItem::fromJson(item));
    lib.dir = JsonRead::text(o, QStringLiteral("dir"));
    // 7 is passed as the fallback when `keep_days` is missing; the footer shows this value.
    lib.keepDays = JsonRead::integer(o, QStringLiteral("keep_days"), 7);
    return lib;
}

ContentPage::ContentPage(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("内容库"));
    m_refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(); },
                          {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    m_import = new LzBtn(QStringLiteral("导入素材"), [this] { pickAndUpload(); },
                         {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary, .small = true});
    auto *head = new LzPageHead(QStringLiteral("内容库"), QStringLiteral("素材已经落在执行器上，发布时直接从库里选，不用再传一次"),
                                QStringLiteral("video_library"), {m_refresh, m_import});

    // Online: progress, filters, the list and the footer.
    auto *online = new QWidget;
    auto *col = new QVBoxLayout(online);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // Hidden until an upload starts; `refreshProgress` toggles it from `m_uploading`.
    m_progressCard = new LzCard(nullptr, {.padding = QMargins(16, 12, 16, 14)});
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(cell(QStringLiteral("正在导入素材…"), 13, Lz::kText, 500), 1);
    m_progressPercent = cell(QStringLiteral("0%"), 12.5, Lz::kBrand, 600);
    progressRow->addWidget(m_progressPercent);
    m_progressCard->body()->addLayout(progressRow);
    m_progressCard->body()->addSpacing(8);
    m_progressBar = new QProgressBar;
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar{background:#EEF0F6;border:none;border-radius:3px}"
                                                "QProgressBar::chunk{background:#6D5CE8;border-radius:3px}"));
    m_progressCard->body()->addWidget(m_progressBar);
    m_progressCard->hide();
    col->addWidget(m_progressCard);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    const QList<QPair<QString, QString>> chipDefs{{QStringLiteral("all"), QStringLiteral("全部")},
                                                  {QStringLiteral("video"), QStringLiteral("视频")},
                                                  {QStringLiteral("image"), QStringLiteral("图片")}};
    // Chips are made in the order all, video, image; `rebuild` matches them by position to the
    // same keys and counts.
    for (const auto &[key, label] : chipDefs) {
        auto *chip = new LzChip(label, key == m_filter, [this, key = key] { setFilter(key); }, 0);
        m_chips << chip;
        filters->addWidget(chip);
    }
    filters->addStretch(1);
    m_search = new LzSearch(QStringLiteral("搜索素材名"),
                            {.onChanged = [this](const QString &q) { setQuery(q); }, .width = 230});
    filters->addWidget(m_search);
    col->addLayout(filters);

    auto *listCard = new LzCard(nullptr, {.padding = QMargins(0, 4, 0, 4)});
    listCard->body()->setSpacing(0);
    listCard->body()->addWidget(listHeader(&m_headCells));
    listCard->body()->addWidget(new LzDivider);
    // The row factory and binder: LzRowList creates rows on demand and calls `bindRow` with each
    // visible index.
    m_list = new LzRowList(kRowHeight, [this] { return new ContentRow(this); },
                           [this](QWidget *row, int index) { bindRow(row, index); });
    // Resizes of the viewport reach `eventFilter`, which refits the columns to the new width.
    m_list->viewport()->installEventFilter(this);
    m_columns = kColumnAsks;
    // The least the type tags and the three action buttons take.
    m_typeLeast = LzTag(QStringLiteral("视频"), LzTagTone::brand).sizeHint().width() + kCellGap;
    // Two 6-pixel spacings between the three action buttons, plus each tiny button's own size
    // hint, as in the row's action layout.
    m_actionsLeast = 2 * 6;
    for (const char *label : {"去发布", "标注", "删除"})
        m_actionsLeast += LzBtn(QString::fromUtf8(label), nullptr, {.tiny = true}).sizeHint().width();
    listCard->body()->addWidget(m_list, 1);
    // Wraps the list card so it can swap to the loading bars, an empty notice or an error without
    // touching the filters above.
    m_listBody = new LzBodyState(listCard, loadingBars());
    col->addWidget(m_listBody, 1);

    m_footerSlot = new QVBoxLayout;
    m_footerSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_footerSlot);

    m_body = new LzBodyState(online);
    framePage(this, head, m_body);
    // Puts the page into its offline or empty state before the first `load`, which waits for the
    // first show.
    rebuild();
}

void ContentPage::setFilePickerForTest(std::function<QStringList()> picker)
{
    filePicker() = std::move(picker);
}

QString ContentPage::fileFilter()
{
    return QStringLiteral("视频或图片 (*.mp4 *.mov *.m4v *.avi *.mkv *.webm *.jpg *.jpeg *.png *.webp)");
}

void ContentPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show connects to gateway changes and loads; later visits keep the list as it
    // was until Refresh or an action reloads it.
    if (m_started)
        return;
    m_started = true;
    connect(&GatewayState::I(), &GatewayState::changed, this, &ContentPage::onGw);
    load();
}

QList<UploadItem> ContentPage::shown() const
{
    QList<UploadItem> out;
    out.reserve(m_shown.size());
    // Copies of the filtered items, in list order.
    for (int i : m_shown)
        out << m_items[i];
    return out;
}

QWidget *ContentPage::progressCard() const
{
    return m_progressCard;
}

QString ContentPage::progressText() const
{
    return m_progressPercent->text();
}

// Sums all items, not only the filtered ones, so the footer total ignores the current filter and
// search.
QString ContentPage::totalSize() const
{
    qint64 sum = 0;
    for (const UploadItem &u : m_items)
        sum += u.size;
    return UploadItem::totalText(sum);
}

QString ContentPage::footerText() const
{
    // With no directory known, the footer shows the not-connected note in its place; count and
    // size are added only when there are items.
    QString text = QStringLiteral("素材目录：") + (m_dir.isEmpty() ? QStringLiteral("（引擎未连接）") : m_dir) +
                   QStringLiteral("　·　保留 ") + QString::number(m_keepDays) + QStringLiteral(" 天，过期由引擎自动清理");
    if (!m_items.isEmpty())
        text += QStringLiteral("　·　共 ") + QString::number(m_items.size()) + QStringLiteral(" 个，占用 ") + totalSize();
    return text;
}

QCoro::Task<> ContentPage::load()
{
    // With no client, only the error is set; `rebuild` still shows the offline panel if the
    // gateway is not ready.
    const std::optional<Api> client = GatewayState::I().api();
    if (!client) {
        m_error = PlatformApi::notConnectedText();
        rebuild();
        co_return;
    }
    // A newer `load` makes this ticket stale, so an older reply that arrives late is dropped
    // instead of overwriting newer data.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    m_loading = true;
    m_error.reset();
    rebuild();
    try {
        const QJsonValue reply = co_await client->get(QStringLiteral("/api/uploads"));
        UploadLibrary lib = UploadLibrary::fromJson(reply);
        // Checked after parsing so a stale reply is ignored whether it succeeds or fails;
        // `m_loading` stays for the newer load to clear.
        if (ticket.stale())
            co_return;
        applyLibrary(std::move(lib));
    } catch (const std::exception &e) {
        Log::w(kContentTag, QStringLiteral("素材列表失败：") + failureText(e));
        if (ticket.stale())
            co_return;
        // Kept in `m_error` so `refreshList` shows it with a retry button.
        m_error = QStringLiteral("读取失败：") + failureText(e);
        m_loading = false;
        rebuild();
    }
}

void ContentPage::applyLibrary(UploadLibrary library)
{
    m_items = std::move(library.items);
    m_dir = library.dir;
    m_keepDays = library.keepDays;
    m_lowerNames.clear();
    // `m_lowerNames[i]` must match `m_items[i]`; `applyShown` indexes both with the same `i`.
    m_lowerNames.reserve(m_items.size());
    // The column title is measured too, so the time column is never narrower than its header.
    QStringList times{QStringLiteral("导入时间")};
    for (const UploadItem &u : m_items) {
        m_lowerNames << u.name.toLower();
        times << u.mtime;
    }
    // Measured once per load, since times change only with the items.
    m_timeLeast = widestShape(times, Lz::font(12.5)) + kCellGap;
    m_loading = false;
    applyShown();
    rebuild();
}

void ContentPage::pickAndUpload()
{
    if (!GatewayState::I().api()) {
        lzToast(this, QStringLiteral("本地引擎未连接，先在设置里接通"), true);
        return;
    }
    // One upload run at a time; a second pick during an upload is ignored.
    if (m_uploading)
        return;
    if (filePicker()) {
        uploadFiles(filePicker()());
        return;
    }
    // The dialog lives on the window, so a page left meanwhile never waits on it.
    auto *dialog = new QFileDialog(window(), QStringLiteral("导入素材"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(fileFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // `this` is the context object of the connection, so the connection is dropped if the page is
    // destroyed before a selection.
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &paths) { uploadFiles(paths); });
    dialog->open();
}

QCoro::Task<> ContentPage::uploadFiles(QStringList paths)
{
    // Empty paths are removed first, so an empty or cancelled pick returns without showing
    // progress.
    paths.removeAll(QString());
    if (paths.isEmpty() || m_uploading)
        co_return;
    // The coroutine resumes after each upload; `self` becomes null if the page was destroyed
    // meanwhile, and every later use checks it.
    QPointer<ContentPage> self(this);
    m_uploading = true;
    // 0 puts the bar into its busy state until the first bytes are reported.
    m_uploadProgress = 0;
    rebuild();
    const int n = int(paths.size());
    int imported = 0;
    for (int i = 0; i < n; ++i) {
        const QString path = paths[i];
        try {
            // Fetched per file, so a connection lost mid-run fails each remaining file with the
            // not-connected error instead of stopping the loop.
            const std::optional<Api> client = GatewayState::I().api();
            if (!client)
                throw EngineError(PlatformApi::notConnectedText());
            // A big file takes minutes: its bytes count towards the share of this file.
            std::function<void(qint64, qint64)> sent = [self, i, n](qint64 done, qint64 total) {
                if (!self || total <= 0)
                    return;
                // Each file owns 1/n of the bar: with n = 4, file i = 1 and 50 of 100 bytes sent,
                // (1 + 0.5) / 4 = 0.375, shown as 38%.
                self->m_uploadProgress = (i + double(std::clamp<qint64>(done, 0, total)) / total) / n;
                self->refreshProgress();
            };
            co_await client->uploadFile(path, std::move(sent));
            ++imported;
        } catch (const std::exception &e) {
            Log::w(kContentTag, QStringLiteral("上传失败 ") + path + QStringLiteral("：") + failureText(e));
            if (self)
                lzToast(self, QStringLiteral("上传失败：") + failureText(e), true);
        }
        if (self) {
            // Set after success or failure, so the bar always reaches (i + 1) / n before the next
            // file.
            m_uploadProgress = double(i + 1) / n;
            refreshProgress();
        }
    }
    if (!self)
        co_return;
    m_uploading = false;
    m_uploadProgress = 0;
    rebuild();
    if (imported > 0)
        lzToast(this, QStringLiteral("已导入 %1 个素材").arg(imported));
    // Reloads even when every file failed, so the list shows what the engine actually holds.
    load();
}

QCoro::Task<> ContentPage::edit(UploadItem item)
{
    QPointer<ContentPage> self(this);
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Held in QPointer because the dialog owns the form, which may be destroyed before the
    // coroutine resumes.
    QPointer<LzInput> title = lzInput(QStringLiteral("发布标题的默认值"), {.text = item.title});
    // Tags are shown space-separated, the same form the 话题 hint describes for input.
    QPointer<LzInput> topics = lzInput(QStringLiteral("日常 vlog 城市漫步"), {.text = item.tags.join(u' ')});
    QPointer<LzInput> note = lzInput(QStringLiteral("只给自己看"), {.text = item.note});
    col->addWidget(new LzField(QStringLiteral("标题"), title));
    col->addWidget(new LzField(QStringLiteral("话题"), topics, QStringLiteral("空格分隔，# 可省略")));
    col->addWidget(new LzField(QStringLiteral("备注"), note));
    LzDialogSpec dialogSpec{.title = QStringLiteral("标注素材"),
                      .subtitle = QStringLiteral("只存在本机，发布时可以直接套用"),
                      .child = form,
                      .width = 440};
    dialogSpec.actions << LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost, .small = true})
                 << LzDialog::action(QStringLiteral("保存"), true, {.kind = LzBtnKind::primary, .small = true});
    const std::optional<bool> ok = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    // A cancelled, closed or failed dialog returns without saving, as does a page or form
    // destroyed while it was open.
    if (!self || !ok.value_or(false) || !title || !topics || !note)
        co_return;
    const QString newTitle = title->text().trimmed();
    const QStringList tags = topicTags(topics->text());
    const QString newNote = note->text().trimmed();
    try {
        co_await PlatformApi(GatewayState::I().api()).patchAsset(item.path, newTitle, tags, newNote);
        if (!self)
            co_return;
        // Awaited so the "已保存" toast appears only after the list shows the new annotation.
        co_await load();
        if (self)
            lzToast(self, QStringLiteral("已保存"));
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, failureText(e), true);
    }
}

QCoro::Task<> ContentPage::remove(UploadItem item)
{
    QPointer<ContentPage> self(this);
    ConfirmOptions confirm{.title = QStringLiteral("删除素材"),
               .message = QStringLiteral("会从本机磁盘删掉「") + item.name + QStringLiteral("」，已发布到平台的内容不受影响。"),
               .confirm = QStringLiteral("删除"),
               .danger = true};
    // Nothing is deleted unless the user confirms; a page closed during the dialog also stops
    // here.
    const bool yes = co_await confirmDialog(this, std::move(confirm));
    if (!self || !yes)
        co_return;
    try {
        const std::optional<Api> client = GatewayState::I().api();
        if (!client)
            throw EngineError(PlatformApi::notConnectedText());
        co_await EngineApi(*client).deleteUpload(item.path);
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("已删除"));
        // Not awaited: the success toast shows at once and the list refreshes in the background.
        load();
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QStringLiteral("删除失败：") + failureText(e), true);
    }
}

void ContentPage::handOver(const UploadItem &item)
{
    // The file is set before the switch to publishing.
    pendingPublishFile().set(item.path);
    shellNavigate().set(QStringLiteral("publish"));
}

void ContentPage::setFilter(const QString &filter)
{
    // An unchanged filter returns early, so repeated clicks do not rebind every row.
    if (filter == m_filter)
        return;
    m_filter = filter;
    applyShown();
    rebuild();
}

void ContentPage::setQuery(const QString &query)
{
    // Same early return for an unchanged search, since `onChanged` may repeat the same text.
    if (query == m_query)
        return;
    m_query = query;
    applyShown();
    rebuild();
}

void ContentPage::revealDir()
{
    const QString dir = m_dir;
    // An empty directory is refused here too; the toast then shows only its prefix.
    if (dir.isEmpty() || !QFileInfo::exists(dir)) {
        lzToast(this, QStringLiteral("本机找不到素材目录：") + dir, true);
        return;
    }
    QPointer<ContentPage> self(this);
    // `dir` and `self` are parameters, not captures, so they live in the coroutine frame after
    // this temporary lambda is gone.
    [](QString dir, QPointer<ContentPage> self) -> QCoro::Task<> {
        try {
            co_await revealInExplorer(dir);
        } catch (const std::exception &e) {
            Log::w(kContentTag, QStringLiteral("打开目录失败：") + failureText(e));
            if (self)
                lzToast(self, failureText(e), true);
        }
    }(dir, self);
}

void ContentPage::onGw()
{
    // A gateway change only redraws the page and does not reload it; the offline panel and its
    // retry button cover reconnecting.
    rebuild();
}

void ContentPage::applyShown()
{
    m_shown.clear();
    // Example: filter "video" and query "Trip" keep only video items whose lowercased name
    // contains "trip".
    const bool all = m_filter == QLatin1String("all");
    const QString q = m_query.toLower();
    for (int i = 0; i < m_items.size(); ++i) {
        if (!all && m_items[i].kind != m_filter)
            continue;
        if (!q.isEmpty() && !m_lowerNames[i].contains(q))
            continue;
        m_shown << i;
    }
    // The row count changes before `rebuild`, so `refreshList` can rebind the right number of
    // rows.
    m_list->setCount(int(m_shown.size()));
}

void ContentPage::bindRow(QWidget *row, int index)
{
    auto *r = static_cast<ContentRow *>(row);
    // A recycled row may still hold widths from before the last resize, so they are set before
    // binding.
    r->setColumns(m_columns);
    r->bind(m_items[m_shown[index]]);
}

bool ContentPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_list->viewport() && e->type() == QEvent::Resize)
        fitColumns();
    // Handing the event on leaves the resize for the viewport to process normally.
    return QWidget::eventFilter(watched, e);
}

void ContentPage::fitColumns()
{
    // The widest size text is that of 1023.9 KB or MB.
    const int sizeLeast = widest({QStringLiteral("1023.9 MB"), QStringLiteral("1023.9 KB")}, Lz::font(12.5)) + kCellGap;
    const QList<LzColumn> columns{{kColumnAsks[0], kNameLeast},
                                  {kColumnAsks[1], m_typeLeast},
                                  {kColumnAsks[2], sizeLeast},
                                  {kColumnAsks[3], m_timeLeast},
                                  {kColumnAsks[4], m_actionsLeast}};
    // The width available to the columns is the viewport width minus both row insets.
    const QList<int> widths = lzFitColumns(m_list->viewport()->width() - 2 * kRowInset, columns);
    // Unchanged widths return early, so a resize of the viewport height causes no relayout.
    if (widths == m_columns)
        return;
    m_columns = widths;
    // Header cells from index 1 follow the rows; the name title stretches like the name column.
    for (int i = 1; i < m_headCells.size(); ++i)
        m_headCells[i]->setFixedWidth(widths[i]);
    // Only visible rows are updated; rows bound later get `m_columns` in `bindRow`.
    for (QWidget *row : m_list->visibleRows())
        static_cast<ContentRow *>(row)->setColumns(widths);
}

void ContentPage::rebuild()
{
    const bool ready = GatewayState::I().ready();
    m_import->setText(m_uploading ? QStringLiteral("导入中…") : QStringLiteral("导入素材"));
    m_import->setLoading(m_uploading);
    if (!ready) {
        m_body->showOffline(engineOffline(
            QStringLiteral("内容库要等引擎"),
            QStringLiteral("素材是直接落在执行器上的，发布时从库里选，不用再传一遍。引擎没起，这个库读不出来 —— 不是素材丢了。"),
            {QStringLiteral("素材导入"), QStringLiteral("素材列表"), QStringLiteral("发布时选素材")}, [this] { load(); },
            false));
        // Clearing the key forces `refreshList` to rebuild the list state once the engine is back,
        // since the offline panel replaced it.
        m_listKey.clear();
        return;
    }
    if (m_body->mode() != LzBodyMode::content)
        m_body->showContent();
    refreshProgress();
    int videos = 0;
    int images = 0;
    // Chip counts come from all items, so they do not shrink with the search.
    for (const UploadItem &u : m_items) {
        videos += u.kind == QLatin1String("video");
        images += u.kind == QLatin1String("image");
    }
    const QList<int> counts{int(m_items.size()), videos, images};
    const QStringList keys{QStringLiteral("all"), QStringLiteral("video"), QStringLiteral("image")};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setSelected(keys[i] == m_filter);
        m_chips[i]->setCount(counts[i]);
    }
    refreshList();
    refreshFooter();
}

void ContentPage::refreshProgress()
{
    m_progressCard->setVisible(m_uploading);
    m_progressPercent->setText(QString::number(qRound(m_uploadProgress * 100)) + QStringLiteral("%"));
    // 0 shows a busy bar (range 0 to 0); otherwise tenths of a percent, e.g. 0.375 gives 375 of
    // 1000.
    if (m_uploadProgress == 0) {
        m_progressBar->setRange(0, 0);
    } else {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(qRound(m_uploadProgress * 1000));
    }
}

void ContentPage::refreshList()
{
    // The state widgets are made again only when what they say changes.
    QString key;
    // Priority is error, then loading, then list, then empty or no match; an error key includes
    // its text, so a different error redraws the notice.
    if (m_error)
        key = QStringLiteral("error:") + *m_error;
    else if (m_loading)
        key = QStringLiteral("loading");
    else if (!m_shown.isEmpty())
        key = QStringLiteral("list");
    else
        key = m_items.isEmpty() ? QStringLiteral("empty") : QStringLiteral("nomatch");
    // Rows are rebound on every list refresh, even when the key is unchanged, because the items
    // behind them may have changed.
    if (key == QLatin1String("list"))
        m_list->rebind();
    if (key == m_listKey)
        return;
    m_listKey = key;
    if (m_error) {
        m_listBody->showEmpty(*m_error, QStringLiteral("素材保存在执行器的 data/uploads 目录"), QStringLiteral("cable"),
                              new LzBtn(QStringLiteral("重试"), [this] { load(); },
                                        {.kind = LzBtnKind::ghost, .small = true}));
    } else if (m_loading) {
        m_listBody->showLoading();
    } else if (key == QLatin1String("list")) {
        m_listBody->showContent();
    } else if (key == QLatin1String("empty")) {
        m_listBody->showEmpty(QStringLiteral("内容库还是空的"), QStringLiteral("导入视频或图片后，就能在这里勾素材、一键发到多个平台。"),
                              QStringLiteral("cloud_upload"),
                              new LzBtn(QStringLiteral("导入素材"), [this] { pickAndUpload(); },
                                        {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary, .small = true}));
    } else {
        m_listBody->showEmpty(QStringLiteral("没有匹配的素材"), QStringLiteral("换个关键词或筛选项看看"),
                              QStringLiteral("cloud_upload"));
    }
}

void ContentPage::refreshFooter()
{
    const QString text = footerText();
    // The key adds whether a directory is known, which decides whether the banner carries the
    // open-directory button.
    const QString key = text + (m_dir.isEmpty() ? QStringLiteral("|-") : QStringLiteral("|+"));
    if (key == m_footerKey)
        return;
    m_footerKey = key;
    // The old banner is deleted later, not at once, since this can run from within a click handled
    // by that banner.
    if (m_footer)
        m_footer->deleteLater();
    LzBtn *open = m_dir.isEmpty() ? nullptr
                                  : new LzBtn(QStringLiteral("打开目录"), [this] { revealDir(); },
                                              {.kind = LzBtnKind::ghost, .tiny = true});
    m_footer = new LzBanner(text, QStringLiteral("folder"), LzTagTone::gray, open);
    m_footerSlot->addWidget(m_footer);
}
