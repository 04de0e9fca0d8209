/*
 * Implements the small painted controls of the publish editor and three helpers that keep updates
 * cheap. publishSetShown and publishSetColor return early when nothing would change, and
 * publishSetShown then calls publishRelayout on the parent so cached layout sizes up to the window
 * are dropped. Each control keeps its state in members, schedules a repaint with update() only
 * when a setter really changes that state, and draws everything in paintEvent with an antialiased
 * QPainter. PublishStep also derives its fixed size from its label's font metrics.
 */
#include "pages/publish/publish_controls.h"

#include "start/lz.h"
#include "ui/lz_icons.h"
#include "ui/lz_text.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

void publishRelayout(QWidget *w)
{
    // Walks from w up the parent chain, invalidating each layout and geometry, and stops after the
    // window so nothing outside it is touched; a null w does nothing.
    for (; w; w = w->parentWidget()) {
        if (QLayout *l = w->layout())
            l->invalidate();
        w->updateGeometry();
        if (w->isWindow())
            break;
    }
}

void publishSetColor(LzText *text, QColor color)
{
    if (text->color() != color)
        text->setColor(color);
}

void publishSetShown(QWidget *w, bool shown)
{
    // Compares with visibility relative to the parent rather than isVisible, so a widget inside a
    // hidden ancestor still keeps its own state, and a request that changes nothing triggers no
    // relayout.
    if (w->isVisibleTo(w->parentWidget()) == shown)
        return;
    w->setVisible(shown);
    publishRelayout(w->parentWidget());
}

PublishCheck::PublishCheck(bool checked, QWidget *parent) : QWidget(parent), m_checked(checked)
{
    setFixedSize(17, 17);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PublishCheck::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
}

void PublishCheck::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the outline is not cut off at the widget's edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Lz::kBrand));
        p.drawRoundedRect(r, 5, 5);
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        // The tick points are fractions of the box, so the tick scales with it: on the 16 x 16
        // inset rect the lowest point sits at about (7.5, 11.7).
        tick.moveTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.52);
        tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.70);
        tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.34);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(QColor(0xCF, 0xD5, 0xE0), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 5, 5);
    }
}

PublishBadge::PublishBadge(QWidget *parent) : QWidget(parent) { setFixedSize(26, 26); }

void PublishBadge::set(const QString &letter, QColor color)
{
    if (letter == m_letter && color == m_color)
        return;
    m_letter = letter;
    m_color = color;
    setAccessibleName(letter);
    update();
}

void PublishBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_color;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    p.setPen(m_color);
    p.setFont(Lz::font(12.5, 700));
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}

PublishBox::PublishBox(QColor fill, QColor border, qreal borderWidth, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_borderWidth(borderWidth), m_radius(radius)
{
}

void PublishBox::setColors(QColor fill, QColor border, qreal borderWidth)
{
    if (fill == m_fill && border == m_border && borderWidth == m_borderWidth)
        return;
    m_fill = fill;
    m_border = border;
    m_borderWidth = borderWidth;
    update();
}

void PublishBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_borderWidth / 2;
    // Shrunk by half the pen width so a stroked outline stays fully inside the widget; a width of
    // 1 gives an inset of 0.5 on each side.
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setBrush(m_fill);
    // An invalid border colour or a width of zero or less draws the fill alone.
    if (m_border.isValid() && m_borderWidth > 0)
        p.setPen(QPen(m_border, m_borderWidth));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, m_radius, m_radius);
}

namespace {
// Pill metrics shared by sizeHint and paintEvent: height, left and right inset, icon size and
// icon-to-text gap. Changing one changes both the size and the drawing.
constexpr int kStepH = 28;
constexpr int kStepInset = 10;
constexpr int kStepIcon = 15;
constexpr int kStepGap = 5;
} // namespace

PublishStep::PublishStep(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PublishStep::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    update();
}

QSize PublishStep::sizeHint() const
{
    const QFontMetricsF fm(Lz::font(12.5, 500));
    // Width is the inset on both sides plus icon, gap and the label width rounded up; a 40.3 px
    // label gives 10 * 2 + 15 + 5 + 41 = 81 px, at a height of 28.
    return QSize(kStepInset * 2 + kStepIcon + kStepGap + int(std::ceil(fm.horizontalAdvance(m_label))), kStepH);
}

void PublishStep::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = QColor::fromRgba(m_done ? Lz::kBrand : Lz::kMutedText);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(m_done ? Lz::kBrandTint : Lz::kGrayFill));
    // A radius of half the height makes both ends fully round.
    p.drawRoundedRect(QRectF(rect()), kStepH / 2.0, kStepH / 2.0);
    // Centred vertically: on a 28 px pill the icon starts at (28 - 15) / 2 = 6.5.
    const QRectF icon(kStepInset, (height() - kStepIcon) / 2.0, kStepIcon, kStepIcon);
    LzIcons::paint(p, icon, m_done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                   kStepIcon, fg);
    p.setPen(fg);
    p.setFont(Lz::font(12.5, 500));
    p.drawText(QRectF(icon.right() + kStepGap, 0, width() - icon.right() - kStepGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, m_label);
}
