/*
 * Shows a room's messages as a list of chat bubbles, with others' messages on the left under a
 * name and time and the user's own on the right. ChatMsgModel holds the messages once per id and
 * grows in place when a new reply only adds rows, so cached measures stay valid.
 * ChatBubbleDelegate keeps a Measure per row number for the list width it was taken at, a cache of
 * shaped text for recently painted rows, and avatar pictures per address or letter. ChatList
 * drives re-measuring after a width change: rows in view and the last screenful are measured at
 * once, and the rest get estimates that a zero-interval timer replaces in time-boxed slices.
 * relayout then applies the new heights while keeping the top row or the end in place.
 */
#include "pages/club/chat_list.h"

#include "pages/club/club_common.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_text.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMetaGap = 4;    // name line to bubble
constexpr int kMetaSpace = 6;  // name to time
constexpr int kNearCorner = 3; // the corner towards the avatar

// Carriage returns are dropped so that splitting on '\n' gives clean paragraphs, both for the
// natural width and for the unwrapped lines that are painted.
QString plainContent(const ChatMsg &m)
{
    QString text = m.content;
    text.remove(QLatin1Char('\r'));
    return text;
}

// Every shown field is compared, so a message that changed under the same id counts as different
// and setMessages resets the model instead of extending it.
bool sameMsg(const ChatMsg &a, const ChatMsg &b)
{
    return a.id == b.id && a.content == b.content && a.author == b.author && a.avatar == b.avatar
           && a.time == b.time && a.mine == b.mine;
}

// Rounded 12, except the corner towards the avatar: top left for others, bottom right for mine.
QPainterPath bubblePath(const QRectF &r, bool mine)
{
    // The path runs clockwise from the top left, each corner a quadratic curve with its control
    // point at the rectangle's corner; only the top-left and bottom-right radii vary.
    const qreal big = 12, small = kNearCorner;
    const qreal tl = mine ? big : small, br = mine ? small : big;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + big, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - big);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    return path;
}

int textWidth(const QFont &font, const QString &text)
{
    // Rounded up plus one pixel so the text is not cut at a fractional width: an advance of 40.2
    // gives 42.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

} // namespace

int ChatMsgModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_msgs.size());
}

QVariant ChatMsgModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_msgs.size())
        return {};
    const ChatMsg &m = m_msgs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m.content;
    case Qt::AccessibleTextRole:
        // Author and time are joined by a space and trimmed, so an empty time leaves no trailing
        // space before the newline and the text.
        return QStringList{m.author, m.time}.join(QLatin1Char(' ')).trimmed() + QLatin1Char('\n') + m.content;
    default:
        return {};
    }
}

void ChatMsgModel::setMessages(const QList<ChatMsg> &msgs)
{
    // The first of two equal ids wins; later duplicates in the same reply are skipped.
    QList<ChatMsg> shown;
    QSet<qint64> ids;
    shown.reserve(msgs.size());
    for (const ChatMsg &m : msgs) {
        if (ids.contains(m.id))
            continue; // the same id twice in one reply
        ids.insert(m.id);
        shown.append(m);
    }
    // Extends when every held row equals the row at the same position in the new list. With 3 held
    // and 5 new whose first 3 match, only rows 4 and 5 are inserted. An empty model always
    // extends; a shorter or differing list resets, which clears the delegate's per-row caches.
    const bool extends = shown.size() >= m_msgs.size()
                         && std::equal(m_msgs.cbegin(), m_msgs.cend(), shown.cbegin(), sameMsg);
    if (extends) {
        // append records the new ids in m_ids as it inserts them.
        append(shown.mid(m_msgs.size()));
        return;
    }
    beginResetModel();
    m_msgs = std::move(shown);
    m_ids = std::move(ids);
    endResetModel();
}

bool ChatMsgModel::appendNewer(const QList<ChatMsg> &msgs)
{
    // Only ids above the last held one are taken, none held already and none twice in this batch:
    // with last 10 and incoming 9, 11, 11, 12, the rows added are 11 and 12. An empty model takes
    // the ids above 0.
    const qint64 last = m_msgs.isEmpty() ? 0 : m_msgs.last().id;
    QList<ChatMsg> fresh;
    QSet<qint64> seen;
    for (const ChatMsg &m : msgs) {
        if (m.id <= last || m_ids.contains(m.id) || seen.contains(m.id))
            continue;
        seen.insert(m.id);
        fresh.append(m);
    }
    append(fresh);
    return !fresh.isEmpty();
}

void ChatMsgModel::append(const QList<ChatMsg> &msgs)
{
    // beginInsertRows would be given an empty range otherwise.
    if (msgs.isEmpty())
        return;
    const int first = int(m_msgs.size());
    // With 5 rows held and 2 new, rows 5 to 6 are announced before they are added.
    beginInsertRows({}, first, first + int(msgs.size()) - 1);
    for (const ChatMsg &m : msgs) {
        m_ids.insert(m.id);
        m_msgs.append(m);
    }
    endInsertRows();
}

// m_step is the text's line height, 1.45 times its 13.5 size; m_metaH is the taller of the name
// and time lines and sets the height of the row above others' bubbles.
ChatBubbleDelegate::ChatBubbleDelegate(ChatList *view)
    : QStyledItemDelegate(view), m_view(view), m_text(Lz::font(13.5)), m_name(Lz::font(12, 600)),
      m_time(Lz::font(11)), m_step(13.5 * 1.45)
{
    m_nameH = int(std::ceil(QFontMetricsF(m_name).height()));
    m_timeH = int(std::ceil(QFontMetricsF(m_time).height()));
    m_metaH = std::max(m_nameH, m_timeH);
}

void ChatBubbleDelegate::forget()
{
    // Both caches are keyed by row number, so after a reset they would describe whatever message
    // now sits in that row.
    m_rows.clear();
    m_prepared.clear();
}

const ChatBubbleDelegate::Measure &ChatBubbleDelegate::measure(int row, const ChatMsg &m, int width, bool estimate) const
{
    // Rows are added on demand; a new Measure has natural -1 and width -1, so it is measured from
    // scratch below.
    if (m_rows.size() <= row)
        m_rows.resize(row + 1);
    Measure &mm = m_rows[row];
    // The widest paragraph and the paragraph count depend only on the text, so they are computed
    // once per row and reused at every width.
    if (mm.natural < 0) {
        const QStringList paragraphs = plainContent(m).split(QLatin1Char('\n'));
        const QFontMetricsF fm(m_text);
        mm.natural = 0;
        for (const QString &para : paragraphs)
            mm.natural = std::max(mm.natural, fm.horizontalAdvance(para));
        mm.paragraphs = int(paragraphs.size());
    }
    // A row never measured is measured exactly: new rows land at the end, which stays exact.
    estimate = estimate && mm.width >= 0;
    // Measured again when the list width changed, or when the row holds an estimate and an exact
    // height is asked for.
    if (mm.width != width || (mm.estimated && !estimate)) {
        // The text column is the width less both margins, the avatar, its gap and the free side,
        // but never under one pixel of text: at width 400 it is 400 - 28 - 28 - 8 - 60 = 276.
        const int avail = std::max(2 * kPadX + 1, width - 2 * kEdge - kAvatar - kSpace - kSide);
        // A widest paragraph of 100.3 gives 101 + 1 + 24 = 126, which fits in 276, so the bubble
        // is 126 wide and does not wrap.
        const int pref = int(std::ceil(mm.natural)) + 1 + 2 * kPadX;
        mm.width = width;
        mm.bubbleWidth = std::min(pref, avail);
        mm.wraps = pref > avail;
        const int textWidth = mm.bubbleWidth - 2 * kPadX;
        qsizetype lines = mm.paragraphs;
        mm.estimated = false;
        // The estimate keeps the area of the last exact layout: 4 lines laid out 200 wide, now at
        // 160, give ceil(800 / 160) = 5 lines, never fewer than the paragraphs. A row never laid
        // out wrapped takes its natural width as one line. lines and linesWidth are left alone, so
        // later estimates still start from the exact layout.
        if (mm.wraps && estimate) {
            // The same text at another width: about as many lines as fill the same area.
            const qreal area = mm.linesWidth > 0 ? qreal(mm.lines) * mm.linesWidth : mm.natural;
            lines = std::max<qsizetype>(mm.paragraphs, qsizetype(std::ceil(area / std::max(1, textWidth))));
            mm.estimated = true;
        } else if (mm.wraps) {
            // The exact line count and its width are kept as the base for estimates at later
            // widths.
            lines = LzText::layoutLines(m.content, m_text, 0, textWidth).lines.size();
            mm.lines = int(lines);
            mm.linesWidth = textWidth;
        }
        // For 3 lines: 19.575 × 3 = 58.725, rounded up to 59, plus 16 of padding gives 75. Text
        // that does not wrap counts one line per paragraph.
        mm.bubbleHeight = 2 * kPadY + int(std::ceil(m_step * qreal(std::max<qsizetype>(1, lines))));
    }
    return mm;
}

bool ChatBubbleDelegate::estimated(int row) const
{
    return row < m_rows.size() && m_rows[row].estimated;
}

bool ChatBubbleDelegate::settle(int row) const
{
    // Rows with an exact height are left as they are.
    if (!estimated(row))
        return false;
    const int before = m_rows[row].bubbleHeight;
    // measure is called without estimate, so it lays the text out exactly at the current width.
    return measure(row, m_view->messages()->at(row), m_view->listWidth()).bubbleHeight != before;
}

QStringList ChatBubbleDelegate::lines(const ChatMsg &m, const Measure &mm) const
{
    // The same lines that the height counted: wrapped text laid out at the bubble's text width,
    // otherwise one line per paragraph.
    if (mm.wraps)
        return LzText::layoutLines(m.content, m_text, 0, mm.bubbleWidth - 2 * kPadX).lines;
    return plainContent(m).split(QLatin1Char('\n'));
}

int ChatBubbleDelegate::contentHeight(const ChatMsg &m, const Measure &mm) const
{
    // Own messages have no name line; either way the row is at least as tall as the avatar.
    if (m.mine)
        return std::max(kAvatar, mm.bubbleHeight);
    return std::max(kAvatar, m_metaH + kMetaGap + mm.bubbleHeight);
}

ChatBubbleDelegate::Shape ChatBubbleDelegate::shape(const QRect &rowRect, int top, const ChatMsg &m,
                                                    const Measure &mm) const
{
    Shape s;
    if (m.mine) {
        // QRect's right edge is inclusive, hence the + 1 before stepping in by the margin and the
        // avatar.
        s.avatar = QRect(rowRect.right() + 1 - kEdge - kAvatar, top, kAvatar, kAvatar);
        s.bubble = QRect(s.avatar.left() - kSpace - mm.bubbleWidth, top, mm.bubbleWidth, mm.bubbleHeight);
        return s;
    }
    s.avatar = QRect(rowRect.left() + kEdge, top, kAvatar, kAvatar);
    const int x = s.avatar.right() + 1 + kSpace;
    // The same column as measure's, before its minimum. The time keeps its full width and the name
    // gets what is left: with a column of 276 and a time 40 wide, the name is cut to at most 230.
    const int column = std::max(0, rowRect.width() - 2 * kEdge - kAvatar - kSpace - kSide);
    const int timeW = textWidth(m_time, m.time);
    const int nameW = std::min(textWidth(m_name, m.author), std::max(0, column - kMetaSpace - timeW));
    // Name and time are each centred vertically in the meta row.
    s.name = QRect(x, top + (m_metaH - m_nameH) / 2, nameW, m_nameH);
    s.time = QRect(x + nameW + kMetaSpace, top + (m_metaH - m_timeH) / 2, timeW, m_timeH);
    s.bubble = QRect(x, top + m_metaH + kMetaGap, mm.bubbleWidth, mm.bubbleHeight);
    return s;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const ChatMsgModel *model = m_view->messages();
    const int row = index.row();
    // While the list is settling, rows measured at an earlier width get an estimate here instead
    // of a full layout.
    const Measure &mm = measure(row, model->at(row), m_view->listWidth(), m_view->settling());
    // These margins match the top that paint gives shape, so painted bubbles fall where the size
    // hint left room.
    const int above = row == 0 ? kEdge : kGap;
    const int below = row == model->rowCount() - 1 ? kEdge : 0;
    // The list makes every row as wide as itself.
    return QSize(1, above + contentHeight(model->at(row), mm) + below);
}

const ChatBubbleDelegate::Prepared &ChatBubbleDelegate::prepared(int row, const ChatMsg &m, const Measure &mm,
                                                                  const Shape &s) const
{
    // The shapes depend on these widths only, so a row whose wrap width and cut widths stay the
    // same reuses its shaped lines.
    const Fit fit{mm.wraps ? mm.bubbleWidth - 2 * kPadX : -1, m.mine ? -1 : s.name.width(),
                  m.mine ? -1 : s.time.width()};
    // The cache holds shapes for at most 256 rows; a miss or a changed fit shapes the row again.
    if (Prepared *hit = m_prepared.object(row); hit && hit->fit == fit)
        return *hit;
    auto *pp = new Prepared;
    pp->fit = fit;
    // Laid out as a painter lays out one line of text in a box, so that it lands on the same pixels.
    const auto shaped = [](const QString &text, const QFont &font) {
        Shaped out{std::make_shared<QTextLayout>(text, font)};
        out.text->setCacheEnabled(true);
        out.text->beginLayout();
        QTextLine line = out.text->createLine();
        // A line far wider than any text, so it never breaks; it sits below the font's leading,
        // rounded up, and its height adds the leading to ascent and descent.
        line.setLineWidth(1e6);
        const qreal leading = std::ceil(std::max<qreal>(0, QFontMetricsF(font).leading()));
        line.setPosition(QPointF(0, leading));
        out.text->endLayout();
        out.height = leading + line.ascent() + line.descent();
        return out;
    };
    for (const QString &line : lines(m, mm))
        pp->lines << shaped(line, m_text);
    if (!m.mine) {
        // Name and time are first cut to one line at their box widths; value(0) gives an empty
        // string when nothing is left.
        pp->name = shaped(LzText::layoutLines(m.author, m_name, 1, s.name.width()).lines.value(0), m_name);
        pp->time = shaped(LzText::layoutLines(m.time, m_time, 1, s.time.width()).lines.value(0), m_time);
    }
    m_prepared.insert(row, pp);
    return *pp;
}

QPixmap ChatBubbleDelegate::avatarPixmap(const ChatMsg &m, qreal dpr) const
{
    const QString letter = LzAvatar::letterFor(m.author);
    // Own messages always show the letter disc; others use the loaded picture once ChatList has
    // it.
    const QImage image = m.mine ? QImage() : m_view->avatar(clubAvatarUrl(m.avatar));
    // Until the picture arrives the key is the letter, so the disc is shared by every author with
    // that letter; afterwards the key is the address and a new pixmap is made from the picture.
    const QString key = image.isNull() ? QStringLiteral("letter:") + letter : clubAvatarUrl(m.avatar);
    QPixmap &pm = m_avatars[key];
    // Made again when the painter's pixel ratio differs, as on a move to another screen.
    if (pm.isNull() || pm.devicePixelRatio() != dpr) {
        pm = QPixmap(QSize(kAvatar, kAvatar) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        LzAvatar::paint(p, QRectF(0, 0, kAvatar, kAvatar), letter, image);
    }
    return pm;
}

void ChatBubbleDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const ChatMsg &m = m_view->messages()->at(row);
    // Painting always asks for an exact measure, so a row that was estimated is measured exactly
    // before it shows.
    const Measure &mm = measure(row, m, m_view->listWidth());
    const Shape s = shape(option.rect, option.rect.top() + (row == 0 ? kEdge : kGap), m, mm);
    const Prepared &pp = prepared(row, m, mm, s);
    // Each line sits in the middle of its step, as a label with a line height draws it.
    const auto draw = [p](const Shaped &line, qreal left, qreal top, qreal step) {
        // A line shorter than the step gets half the difference above it.
        line.text->draw(p, QPointF(left, top + (step - line.height) / 2));
    };

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->drawPixmap(s.avatar.topLeft(), avatarPixmap(m, p->device()->devicePixelRatioF()));
    if (!m.mine) {
        p->setFont(m_name);
        p->setPen(QColor::fromRgba(Lz::kSecondaryText));
        draw(pp.name, s.name.x(), s.name.y(), QFontMetricsF(m_name).height());
        p->setFont(m_time);
        p->setPen(QColor::fromRgba(Lz::kMutedText));
        draw(pp.time, s.time.x(), s.time.y(), QFontMetricsF(m_time).height());
    }
    const QRectF bubble(s.bubble);
    if (m.mine)
        p->fillPath(bubblePath(bubble, true), Lz::brandGradient(bubble));
    else
        p->fillPath(bubblePath(bubble, false), QColor::fromRgba(Lz::kGrayFill));
    p->setFont(m_text);
    p->setPen(m.mine ? QColor(Qt::white) : QColor::fromRgba(Lz::kText));
    // Lines start at the top padding and step m_step apart, the same count and step that gave
    // bubbleHeight.
    qreal y = bubble.top() + kPadY;
    for (const Shaped &line : pp.lines) {
        draw(line, bubble.left() + kPadX, y, m_step);
        y += m_step;
    }
    p->restore();
}

ChatList::ChatList(QWidget *parent)
    : QListView(parent), m_model(new ChatMsgModel(this)), m_delegate(new ChatBubbleDelegate(this)),
      m_settle(new QTimer(this))
{
    if (m_settle->interval() != 0)
        m_settle->setInterval(0); // the rest follow at once
    connect(m_settle, &QTimer::timeout, this, &ChatList::settleSlice);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    // The rows being settled are about to go, so the slices stop and sizeHint returns to exact
    // measures.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_delegate->forget();
        m_settle->stop();
        m_settling = false;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_delegate->forget();
        // An empty model gives last -1 and the loop adds nothing.
        loadAvatars(0, m_model->rowCount() - 1);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { loadAvatars(first, last); });
}

int ChatList::listWidth() const
{
    // The viewport's width, without a shown scroll bar, is what each row gets.
    return viewport()->width();
}

QImage ChatList::avatar(const QString &url) const
{
    // No loader exists for an empty address or one never requested, and the caller falls back to
    // the letter.
    const LzAvatar *a = url.isEmpty() ? nullptr : m_avatars.value(url);
    return a ? a->image() : QImage();
}

void ChatList::loadAvatars(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const ChatMsg &m = m_model->at(row);
        // Own messages never load a picture, and an address gets one loader however many rows
        // share it.
        const QString url = m.mine ? QString() : clubAvatarUrl(m.avatar);
        if (url.isEmpty() || m_avatars.contains(url))
            continue;
        // One hidden loader per address; the rows paint its picture once it is there.
        auto *a = new LzAvatar(m.author, url, ChatBubbleDelegate::kAvatar, this);
        a->hide();
        connect(a, &LzAvatar::loadFinished, viewport(), [this](bool ok) {
            if (ok)
                viewport()->update(); // the rows' pictures are made again from it
        });
        m_avatars.insert(url, a);
    }
}

void ChatList::updateGeometries()
{
    QListView::updateGeometries();
    // The list would step by its first row; the wheel moves it as far as it moves a scroll area.
    verticalScrollBar()->setSingleStep(kWheelStep);
}

void ChatList::resizeEvent(QResizeEvent *e)
{
    QListView::resizeEvent(e);
    // A change of height alone leaves every row's height as it is.
    if (e->size().width() == e->oldSize().width() || m_model->rowCount() == 0)
        return;
    // Wrapped text changes height with the width. The rows in view and the last screenful are
    // measured now, so that what shows and the jump to the end are exact; the rest follow in slices.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int height = viewport()->height();
    // Set before the rows are measured, so that sizeHint gives estimates for every row outside the
    // screenfuls measured here.
    m_settling = true;
    m_settleNext = 0;
    // Downwards from the top row in view, then upwards from the last row, each until a viewport's
    // height is filled.
    settleRows(top.isValid() ? top.row() : 0, 1, height);
    settleRows(m_model->rowCount() - 1, -1, height);
    relayout();
    // The first slice waits a frame, so that the frame at the new width comes before it; while the
    // edge is dragged, each new width puts the slices off again.
    m_settle->start(kFrameMs);
}

void ChatList::settleRows(int first, int step, int height)
{
    int filled = 0;
    QStyleOptionViewItem option;
    // The loop stops at either end of the model or once the measured heights reach height: with a
    // 600 viewport and rows of 80, eight rows.
    for (int row = first; row >= 0 && row < m_model->rowCount() && filled < height; row += step) {
        const QModelIndex index = m_model->index(row, 0);
        m_delegate->sizeHint(option, index); // measured at the new width, estimated if it wraps
        m_delegate->settle(row);
        // The second size hint returns the exact height settle just stored.
        filled += m_delegate->sizeHint(option, index).height();
    }
}

bool ChatList::settleVisible()
{
    // Walks down from the top row in view until a row reaches the bottom edge, measuring any that
    // are still estimated.
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid())
        return false;
    bool changed = false;
    const int height = viewport()->height();
    for (int row = top.row(); row < m_model->rowCount(); ++row) {
        changed |= m_delegate->settle(row);
        if (visualRect(m_model->index(row, 0)).bottom() >= height)
            break;
    }
    return changed;
}

void ChatList::settleSlice()
{
    // A slice well within one frame; the rows it measures are mostly outside the view.
    QElapsedTimer slice;
    slice.start();
    // resizeEvent starts the timer one frame out; from the second slice on, the slices run on each
    // pass of the event loop.
    if (m_settle->interval() != 0)
        m_settle->setInterval(0); // the rest follow at once
    const int rows = m_model->rowCount();
    // Each slice spends at most 4 ms, about a quarter of a frame; m_settleNext carries the
    // position over to the next slice.
    while (m_settleNext < rows && slice.nsecsElapsed() < 4'000'000) {
        m_delegate->settle(m_settleNext);
        ++m_settleNext;
    }
    // Rows remain, so the timer fires again.
    if (m_settleNext < rows)
        return;
    // Every row is exact now, so sizeHint stops estimating and the new heights are laid out.
    m_settle->stop();
    m_settling = false;
    relayout();
}

void ChatList::relayout()
{
    // Laying out can show or hide the scroll bar, which resizes the viewport and calls relayout
    // again; that call only asks the loop below for another pass.
    if (m_relayouting) {
        m_relayoutAgain = true; // a scroll bar came or went meanwhile
        return;
    }
    m_relayouting = true;
    QScrollBar *bar = verticalScrollBar();
    // The end and the top row's offset are read before the layout changes the row heights.
    const bool atEnd = bar->value() >= bar->maximum();
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int offset = top.isValid() ? visualRect(top).top() : 0;
    do {
        m_relayoutAgain = false;
        // The delayed layout is scheduled and then run at once, so the positions below are already
        // the new ones.
        scheduleDelayedItemsLayout();
        executeDelayedItemsLayout();
    } while (m_relayoutAgain);
    // Pinned to the end if it was there, else moved by how far the top row shifted: a top row at
    // -30 before and -10 after moves the value by 20.
    if (atEnd)
        bar->setValue(bar->maximum());
    else if (top.isValid())
        bar->setValue(bar->value() + visualRect(top).top() - offset);
    m_relayouting = false;
}

void ChatList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Scrolled onto rows still estimated: measure them before they are painted.
    if (m_settling && !m_relayouting && settleVisible())
        relayout();
}
