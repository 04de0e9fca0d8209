/*
 * Builds the media area of the publish editor: a video picker for video drafts and a strip of
 * picture thumbnails for notes, switched by sync from the draft's isNote. The zone does not change
 * the draft itself. Picks, removals and moves go out through the Actions callbacks, and the next
 * sync brings the new state back. sync stores the draft's image paths in m_images, lets m_thumbs
 * reuse one PublishThumb per path, and re-places the row only when the order changed. Reordering
 * comes from Ctrl+arrow on a thumbnail or from dragging its path as custom MIME data onto the row;
 * both look the path up in m_images to get an index.
 */
#include "pages/publish/publish_media.h"

#include "core/api.h"
#include "pages/publish/publish_controls.h"
#include "core/publish/publish_draft.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_icon.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"
#include "ui/lz_text.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Thumbnail side, and the height shared by the picture row, the big add tile and the empty video
// box.
constexpr int kMediaThumb = 88;
constexpr int kMediaRowHeight = 104;

// Builds a single-line LzText unless maxLines asks for more, as the two-line caption does.
LzText *text(const QString &t, qreal size, QRgb color, int weight = 400, int maxLines = 1)
{
    auto *l = new LzText(t, {.size = size, .weight = weight, .color = QColor::fromRgba(color), .maxLines = maxLines});
    return l;
}

// Clicks on the tile run the action, except on buttons inside it.
class ClickBox : public PublishBox
{
public:
    ClickBox(std::function<void()> onTap, QColor fill, QColor border) : PublishBox(fill, border, 1, 12)
    {
        new LzPress(this, std::move(onTap));
        LzStyle::setFocusRadius(this, 12);
    }
};

} // namespace

PublishThumb::PublishThumb(const QString &path, QWidget *parent) : QWidget(parent), m_path(path)
{
    setFixedSize(kMediaThumb, kMediaThumb);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, 10);
    setAccessibleName(Api::fileNameOf(path));
    // Reads only the header size first. When the picture is wider than the thumbnail needs at this
    // screen's pixel ratio, it is decoded already scaled: a 4000 x 3000 photo at ratio 2 covers
    // 176 x 176 by expanding, giving 234 x 176. Smaller pictures are read at full size and never
    // scaled up.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        const qreal dpr = qApp->devicePixelRatio();
        const QSize target = size.scaled(QSize(kMediaThumb, kMediaThumb) * dpr, Qt::KeepAspectRatioByExpanding);
        if (target.width() < size.width())
            reader.setScaledSize(target);
    }
    m_image = reader.read();
}

void PublishThumb::setPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    // The accessible description carries the 1-based position and the shortcuts, and is rebuilt
    // only when the position changes.
    LzAccessible::setDescription(this, QStringLiteral("第 %1 张。Delete 删除，Ctrl+← / Ctrl+→ 前后移动").arg(position));
    update();
}

void PublishThumb::keyPressEvent(QKeyEvent *e)
{
    // The keypad flag is masked out so Delete and the arrows on the numeric keypad act like the
    // main keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && mods == Qt::NoModifier) {
        emit removeRequested(m_path);
        return;
    }
    // Ctrl+Left or Ctrl+Right asks for a move by -1 or +1; the zone checks the bounds. Other keys
    // go on to QWidget.
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && mods == Qt::ControlModifier) {
        emit moveRequested(m_path, e->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    QWidget::keyPressEvent(e);
}

// A 20 x 20 square 4 px from the top and right edges. Painting and the release hit-test both use
// it, so the drawn button and the clickable area always agree.
QRect PublishThumb::closeRect() const { return QRect(width() - 24, 4, 20, 20); }

void PublishThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // The clip applies only while the image is drawn; it is turned off afterwards so the badge and
    // the close button are not cut by the rounded corners.
    p.setClipPath(clip);
    if (m_image.isNull()) {
        p.fillRect(rect(), QColor::fromRgba(Lz::kGrayFill));
        LzIcons::paint(p, QRectF(rect()), QStringLiteral("broken_image"), 28, QColor::fromRgba(Lz::kMutedText));
    } else {
        // Cover fit: the image fills the square, centred, and its overflow is clipped. A 234 x 176
        // image on 88 x 88 becomes 117 x 88, offset by -14.5 in x.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        p.drawImage(target, m_image);
    }
    p.setClipping(false);
    // Position badge.
    const QString pos = QString::number(m_position);
    p.setFont(Lz::font(11, 600));
    // The badge is at least 18 px wide, or 10 px of padding plus the digits when those need more,
    // so longer numbers widen it.
    const QRectF badge(4, 4, qMax(18.0, 10.0 + QFontMetricsF(p.font()).horizontalAdvance(pos)), 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(badge, 6, 6);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, pos);
    // Close button.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawEllipse(QRectF(closeRect()));
    LzIcons::paint(p, QRectF(closeRect()), QStringLiteral("close"), 14, Qt::white);
}

void PublishThumb::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Remembers the press, so that a move past the drag distance starts a drag and a release
    // without one can hit the close button.
    m_pressed = true;
    m_pressAt = e->pos();
}

void PublishThumb::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || (e->pos() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, so the release that ends the drag is not also taken as a click on the
    // close button.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // Only the path travels in the MIME data. The drop side looks it up in its own list and
    // ignores a path it does not know.
    mime->setData(QString::fromLatin1(kMime), m_path.toUtf8());
    drag->setMimeData(mime);
    // The drag image is a snapshot of the thumbnail, held at the point where the drag started.
    drag->setPixmap(grab());
    drag->setHotSpot(e->pos());
    drag->exec(Qt::MoveAction);
}

void PublishThumb::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // Removal fires only on a left release inside closeRect after a press on this thumbnail that
    // did not turn into a drag.
    if (wasPressed && e->button() == Qt::LeftButton && closeRect().contains(e->pos()))
        emit removeRequested(m_path);
}

PublishAddTile::PublishAddTile(bool big, QWidget *parent) : QWidget(parent), m_big(big)
{
    // The big tile takes the row height and any width; the small one is a thumbnail-sized square.
    if (big)
        setFixedHeight(kMediaRowHeight);
    else
        setFixedSize(kMediaThumb, kMediaThumb);
    m_press = new LzPress(this, [this] { emit tapped(); });
    LzStyle::setFocusRadius(this, 12);
}

void PublishAddTile::setFull(bool full, int max)
{
    if (full == m_full && max == m_max)
        return;
    m_full = full;
    m_max = max;
    // When full, the press gets an empty callback instead of the tap signal. The accessible name
    // and the painting switch to the full text.
    m_press->setOnTap(full ? std::function<void()>() : [this] { emit tapped(); });
    LzAccessible::setName(this, text());
    update();
}

QString PublishAddTile::text() const
{
    // Being full wins over tile size: both tiles show the same text with the limit.
    if (m_full)
        return QStringLiteral("已满 %1 张").arg(m_max);
    return m_big ? QStringLiteral("选择图片（可多选）") : QStringLiteral("继续加");
}

void PublishAddTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(QColor::fromRgba(m_full ? Lz::kGrayFill : Lz::kPage));
    QPen pen(QColor::fromRgba(m_full ? Lz::kLine : Lz::kBrandOutline), 1.2, Qt::DashLine);
    p.setPen(pen);
    p.drawRoundedRect(r, 12, 12);
    const QColor fg = QColor::fromRgba(m_full ? Lz::kMutedText : Lz::kBrand);
    // Only a big tile that is not full draws the three-line layout with the hint. A full big tile
    // falls through to the compact icon-and-label drawing.
    if (m_big && !m_full) {
        LzIcons::paint(p, QRectF(0, 18, width(), 26), QStringLiteral("add_photo_alternate"), 24, fg);
        p.setPen(fg);
        p.setFont(Lz::font(13.5, 500));
        p.drawText(QRectF(0, 48, width(), 20), Qt::AlignCenter, text());
        p.setPen(QColor::fromRgba(Lz::kMutedText));
        p.setFont(Lz::font(12));
        p.drawText(QRectF(0, 70, width(), 18), Qt::AlignCenter, QStringLiteral("一次选多张，也可以从内容库带过来"));
        return;
    }
    LzIcons::paint(p, QRectF(0, height() / 2.0 - 24, width(), 24), m_full ? QStringLiteral("block") : QStringLiteral("add"),
                   22, fg);
    p.setPen(fg);
    p.setFont(Lz::font(12, 500));
    p.drawText(QRectF(0, height() / 2.0 + 2, width(), 18), Qt::AlignCenter, text());
}

PublishMediaZone::PublishMediaZone(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)),
      m_thumbs({.key = [](const QString &path) { return path; },
                .make = [this](const QString &path) {
                    auto *t = new PublishThumb(path);
                    connect(t, &PublishThumb::removeRequested, this, [this, t](const QString &p) {
                        // m_images holds the paths from the last sync, so the path gives the index
                        // the callback expects.
                        const int i = int(m_images.indexOf(p));
                        if (i < 0)
                            return;
                        // Focus is noted before removeImage, because the code after it reads
                        // m_order with this thumbnail already gone. Removing the last of three (i
                        // = 2) moves the focus to the new last one, m_order[1].
                        const bool focused = t->hasFocus();
                        m_actions.removeImage(i);
                        // The focus goes to the picture that takes its place, else to the add tile.
                        if (focused) {
                            QWidget *next = m_order.isEmpty() ? static_cast<QWidget *>(addTile())
                                                              : m_order[qMin<qsizetype>(i, m_order.size() - 1)];
                            next->setFocus(Qt::OtherFocusReason);
                        }
                    });
                    connect(t, &PublishThumb::moveRequested, this, [this](const QString &p, int by) {
                        const int i = int(m_images.indexOf(p));
                        // Moves past either end are dropped: Ctrl+Left on the first picture does
                        // nothing.
                        if (i >= 0 && i + by >= 0 && i + by < m_images.size())
                            m_actions.moveImage(i, i + by); // the picture keeps its widget and its focus
                    });
                    return t;
                }})
{
    // One of the two shows; a hidden one takes no room.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildVideo());
    col->addWidget(buildStrip());
}

QWidget *PublishMediaZone::buildVideo()
{
    // Both video boxes and the change button share this one picker callback.
    auto pick = [this] { m_actions.pickFile(); };
    auto *holder = new QWidget;
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);

    auto *empty = new ClickBox(pick, QColor::fromRgba(Lz::kPage), QColor::fromRgba(Lz::kBrandOutline));
    empty->setFixedHeight(kMediaRowHeight);
    empty->setAccessibleName(QStringLiteral("选择视频文件"));
    auto *ecol = new QVBoxLayout(empty);
    ecol->setContentsMargins(12, 14, 12, 14);
    ecol->setSpacing(4);
    ecol->addWidget(new LzIcon(QStringLiteral("add"), 24, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignHCenter);
    ecol->addWidget(text(QStringLiteral("选择视频文件"), 13.5, Lz::kBrand, 500), 0, Qt::AlignHCenter);
    ecol->addWidget(text(QStringLiteral("也可以从「内容库」里已有素材直接选"), 12, Lz::kMutedText), 0, Qt::AlignHCenter);
    stack->addWidget(empty);
    m_videoEmpty = empty;

    auto *chosen = new ClickBox(pick, QColor::fromRgba(Lz::kBrandTint), QColor::fromRgba(Lz::kBrandOutline));
    chosen->setFixedHeight(84);
    auto *row = new QHBoxLayout(chosen);
    row->setContentsMargins(16, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new LzIcon(QStringLiteral("movie"), 26, QColor::fromRgba(Lz::kBrand)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_videoName = text(QString(), 13.5, Lz::kText, 500);
    m_videoSize = text(QString(), 12, Lz::kMutedText);
    texts->addStretch();
    texts->addWidget(m_videoName);
    texts->addWidget(m_videoSize);
    texts->addStretch();
    row->addLayout(texts, 1);
    row->addWidget(new LzBtn(QStringLiteral("更换"), pick, {.kind = LzBtnKind::ghost, .tiny = true}));
    stack->addWidget(chosen);
    // Starts hidden, so the empty box shows until a sync reports a video.
    chosen->hide();
    m_videoChosen = chosen;
    m_videoTile = holder;
    return holder;
}

QWidget *PublishMediaZone::buildStrip()
{
    m_strip = new QWidget;
    auto *col = new QVBoxLayout(m_strip);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *rowHolder = new QWidget;
    // The fixed height is shared by both stacked pages, the big add tile and the scrolling row.
    rowHolder->setFixedHeight(kMediaRowHeight);
    m_stripStack = new QStackedLayout(rowHolder);
    m_stripStack->setContentsMargins(0, 0, 0, 0);

    m_bigAdd = new PublishAddTile(true);
    connect(m_bigAdd, &PublishAddTile::tapped, this, [this] { m_actions.pickImages(); });
    m_stripStack->addWidget(m_bigAdd);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The row follows its layout: a new thumbnail shows with the layout's next pass, and the row
    // grows with it.
    m_scroll->setWidgetResizable(true);
    // Thumbnails stay on one line and scroll sideways only.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    // The row, not each thumbnail, takes the drops; the zone handles them in eventFilter.
    m_row->setAcceptDrops(true);
    m_row->installEventFilter(this);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    m_smallAdd = new PublishAddTile(false);
    connect(m_smallAdd, &PublishAddTile::tapped, this, [this] { m_actions.pickImages(); });
    m_rowLayout->addWidget(m_smallAdd, 0, Qt::AlignTop);
    // The stretch after the tile keeps the items packed to the left.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    m_stripStack->addWidget(m_scroll);

    col->addWidget(rowHolder);
    m_caption = text(QString(), 12, Lz::kMutedText, 400, 2);
    col->addWidget(m_caption);
    return m_strip;
}

QList<PublishThumb *> PublishMediaZone::thumbs() const { return m_order; }

// The add tile on screen: the big one while there are no thumbnails, the small one in the row
// otherwise.
PublishAddTile *PublishMediaZone::addTile() const { return m_order.isEmpty() ? m_bigAdd : m_smallAdd; }

void PublishMediaZone::sync(const PublishDraft &s, const PublishDraft::Engine &engine)
{
    // Kept for the path-to-index lookups done by the thumbnails' signals and by drops.
    m_images = s.images;
    // One of the two parts shows, chosen by isNote.
    publishSetShown(m_videoTile, !s.isNote);
    publishSetShown(m_strip, s.isNote);
    if (!s.isNote) {
        // The box of a picked video takes the place of the empty one, and picks again: a focused box
        // hands its focus over before it goes, so that the focus passes nowhere else.
        QWidget *shown = s.video ? m_videoChosen : m_videoEmpty;
        QWidget *gone = s.video ? m_videoEmpty : m_videoChosen;
        publishSetShown(shown, true);
        LzFocusOrder::handOver(gone, shown);
        publishSetShown(gone, false);
        if (s.video) {
            m_videoName->setText(Api::fileNameOf(*s.video));
            // Size in MiB with one decimal, so 5242880 bytes shows as "5.0 MB". Without a known
            // size, the in-library note shows instead.
            m_videoSize->setText(s.videoSize ? QString::number(double(*s.videoSize) / 1024 / 1024, 'f', 1)
                                                   + QStringLiteral(" MB")
                                             : QStringLiteral("已在内容库中"));
        }
    }

    // Thumbnails by path: kept while their path stays, placed in strip order.
    const QList<QWidget *> rows = m_thumbs.update(s.images, m_rowLayout);
    QList<PublishThumb *> order;
    for (QWidget *w : rows)
        order.append(static_cast<PublishThumb *>(w));
    // Rows are re-placed only when the thumbnails or their order changed, so a sync with the same
    // list leaves the layout alone.
    if (order != m_order) {
        lzPlaceRows(m_rowLayout, rows, 0, Qt::AlignTop);
        m_order = order;
    }
    // Positions are 1-based. setPosition ignores unchanged values, so only thumbnails whose
    // position changed repaint.
    for (int i = 0; i < m_order.size(); ++i)
        m_order[i]->setPosition(i + 1);

    // The limit comes from the draft and the engine; with a limit of 9 and 9 images, both tiles
    // turn full.
    const int max = int(s.imageMax(engine));
    const bool full = s.images.size() >= max;
    m_bigAdd->setFull(full, max);
    m_smallAdd->setFull(full, max);
    // Page 0 is the big add tile and page 1 the scrolling row.
    m_stripStack->setCurrentIndex(s.images.isEmpty() ? 0 : 1);
    m_caption->setText(s.images.isEmpty()
                           ? QStringLiteral("图文最多 %1 张，按各平台上限里最小的那个算").arg(max)
                           : QStringLiteral("已选 %1/%2 张 · 拖动可调顺序，第一张常作封面").arg(s.images.size()).arg(max));
}

int PublishMediaZone::dropIndexAt(int x) const
{
    // Counts the thumbnails whose centre lies left of x. With centres at 44, 140 and 236, a drop
    // at x = 150 gives 2.
    int index = 0;
    for (PublishThumb *t : m_order)
        if (t->geometry().center().x() < x)
            ++index;
    return index;
}

bool PublishMediaZone::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_row)
        return QWidget::eventFilter(watched, e);
    const QString mime = QString::fromLatin1(PublishThumb::kMime);
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto *d = static_cast<QDragMoveEvent *>(e);
        // Only drags carrying a thumbnail path are accepted, but every drag event on the row is
        // consumed either way.
        if (d->mimeData()->hasFormat(mime)) {
            d->setDropAction(Qt::MoveAction);
            d->accept();
        }
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto *d = static_cast<QDropEvent *>(e);
        if (!d->mimeData()->hasFormat(mime))
            return true;
        const QString path = QString::fromUtf8(d->mimeData()->data(mime));
        const int from = int(m_images.indexOf(path));
        if (from >= 0)
            m_actions.moveImage(from, PublishDraft::dropTarget(from, dropIndexAt(d->position().toPoint().x())));
        // Accepted even when the path is unknown, which ends the drag with no move.
        d->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
