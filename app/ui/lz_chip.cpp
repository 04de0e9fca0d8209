/*
 * A selectable chip with a label and an optional count after it. Selection switches the fill
 * between the brand gradient and white with a line border, and the label weight between 500 and
 * 400. It also turns the shadow on or off through refresh, which then updates the size and the
 * cut-text tooltip. Only the label elides; the count is always drawn whole.
 */
#include "ui/lz_chip.h"

#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_press.h"
#include "ui/lz_ripple.h"
#include "ui/lz_text.h"
#include "start/lz_shadow_effect.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr int kChipHeight = 32;
constexpr int kChipInset = 14;
constexpr qreal kRadius = 9;
constexpr int kCountGap = 6;
} // namespace

LzChip::LzChip(const QString &label, bool selected, std::function<void()> onTap, std::optional<int> count,
               QWidget *parent)
    : QAbstractButton(parent), m_selected(selected), m_count(count),
      m_press(new LzPress(this, std::move(onTap), LzPress::Cursor::always)), m_ripple(new LzRipple(this)),
      m_shadow(new LzShadowEffect(this))
{
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, kRadius);
    connect(m_press, &LzPress::pressedAt, m_ripple, &LzRipple::press);
    connect(m_press, &LzPress::released, m_ripple, &LzRipple::release);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_shadow->setRadius(kRadius);
    setGraphicsEffect(m_shadow);
    refresh();
}

void LzChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    refresh();
    LzAccessible::tellChecked(this);
}

void LzChip::setCount(std::optional<int> count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

void LzChip::refresh()
{
    followCut();
    // Unselected, the effect stays installed with a transparent, zero-size shadow, so selecting
    // needs only new values.
    if (m_selected)
        m_shadow->setShadow(QColor::fromRgba(Lz::kSelectedChip.color), Lz::kSelectedChip.dy, Lz::kSelectedChip.blur);
    else
        m_shadow->setShadow(Qt::transparent, 0, 0);
    updateGeometry();
    update();
}

QSize LzChip::sizeHint() const
{
    // The label weight changes its width, so selection changes the hint; refresh calls
    // updateGeometry for this.
    qreal w = QFontMetricsF(Lz::font(13, m_selected ? 500 : 400)).horizontalAdvance(text());
    if (m_count)
        w += kCountGap + QFontMetricsF(Lz::font(11.5)).horizontalAdvance(countText());
    // For example, a 50 px label with a count 7 px wide gives 50 + 6 + 7 = 63, then 63 + 28 = 91 ×
    // 32.
    return QSize(int(std::ceil(w)) + 2 * kChipInset, kChipHeight);
}

QSize LzChip::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const qreal label = QFontMetricsF(Lz::font(13, m_selected ? 500 : 400)).horizontalAdvance(text());
    // Only the label can shrink, down to LzText::leastWidth; the insets and the count keep their
    // width.
    const int cut = int(std::ceil(label)) - LzText::leastWidth(label, 13);
    return QSize(hint.width() - cut, hint.height());
}

void LzChip::resizeEvent(QResizeEvent *)
{
    followCut();
}

void LzChip::followCut()
{
    // Checked against the hint, so the tooltip shows exactly while the label is elided.
    const bool cut = width() < sizeHint().width();
    LzText::tipWhenCut(this, text(), cut);
}

void LzChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    if (m_selected) {
        p.fillPath(shape, Lz::brandGradient(r));
    } else {
        p.fillPath(shape, Qt::white);
        LzBorder{QColor::fromRgba(Lz::kLine), 1, kRadius}.paint(p, r);
    }
    const QColor fg = m_selected ? QColor(Qt::white) : QColor::fromRgba(Lz::kSecondaryText);
    QColor ink = fg;
    ink.setAlphaF(0.12);
    m_ripple->paint(p, shape, ink);

    const QFont labelFont = Lz::font(13, m_selected ? 500 : 400);
    const QFont countFont = Lz::font(11.5);
    const QFontMetricsF lm(labelFont);
    const qreal cw = m_count ? kCountGap + QFontMetricsF(countFont).horizontalAdvance(countText()) : 0;
    // The label gets the room left after the insets and the count, never less than zero.
    const QString label = lm.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, r.width() - 2 * kChipInset - cw));
    const qreal lw = lm.horizontalAdvance(label);
    // The label and count are centred as one group, but never start inside the inset.
    qreal x = qMax<qreal>(kChipInset, (r.width() - lw - cw) / 2);
    p.setFont(labelFont);
    p.setPen(fg);
    p.drawText(QRectF(x, 0, lw + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    if (m_count) {
        x += lw + kCountGap;
        // A selected chip's count is white at 179 of 255 alpha, lighter than its label.
        QColor cc = m_selected ? QColor(255, 255, 255, 179) : QColor::fromRgba(Lz::kMutedText);
        p.setFont(countFont);
        p.setPen(cc);
        p.drawText(QRectF(x, 0, cw, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, countText());
    }
}
