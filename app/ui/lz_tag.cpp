/*
 * Sizes and paints LzTag from its label, tone and optional dot, and maps each tone to a pair of
 * text and tint colours. The size hint and the paint share tagFont() and sideInset(), so the
 * painted text fits the width the hint asked for. A narrower widget elides the text.
 */
#include "ui/lz_tag.h"

#include "start/lz.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal kTextSize = 11.5;
constexpr qreal kVInset = 2.5;
constexpr qreal kTagDot = 5;
constexpr qreal kDotGap = 5;

QFont tagFont()
{
    return Lz::font(kTextSize, 500);
}

} // namespace

// Indexes the names by the enum's integer value, so the array must keep the enum's order.
QString toString(LzTagTone tone)
{
    static const char *const names[] = {"brand", "green", "orange", "blue", "red", "gray", "yellow"};
    return QStringLiteral("LzTagTone.") + QLatin1String(names[int(tone)]);
}

LzTonePair lzTone(LzTagTone tone)
{
    // Holds one row per tone in enum order, with the text colour first and the tint second.
    static const QRgb pairs[][2] = {
        {0xFF6D5CE8, 0xFFF1EDFF}, {0xFF0B8A51, 0xFFE7F8F0}, {0xFFB45309, 0xFFFFF4E5}, {0xFF1A6FD4, 0xFFEAF3FF},
        {0xFFC0291F, 0xFFFEECEB}, {0xFF5B6172, 0xFFF2F4F8}, {0xFFA17400, 0xFFFFF8E1},
    };
    const auto &p = pairs[int(tone)];
    return {QColor::fromRgba(p[0]), QColor::fromRgba(p[1])};
}

LzTag::LzTag(const QString &label, LzTagTone tone, bool dot, QWidget *parent)
    : QWidget(parent), m_label(label), m_tone(tone), m_dot(dot)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LzTag::setText(const QString &label)
{
    if (label == m_label)
        return;
    const QSize before = sizeHint();
    m_label = label;
    setAccessibleName(label);
    // A label of the same width leaves the layouts around it alone.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void LzTag::setTone(LzTagTone tone)
{
    if (tone == m_tone)
        return;
    // The tone changes only colours, never the size, so a repaint is enough.
    m_tone = tone;
    update();
}

// Adds two side insets around the label, plus the dot and its gap when shown; the height is the
// font's line plus 2.5 above and below. Without a dot, a label 40.2 wide gives 9 + 40.2 + 9,
// rounded up to 59.
QSize LzTag::sizeHint() const
{
    const QFontMetricsF fm(tagFont());
    qreal w = 2 * sideInset() + fm.horizontalAdvance(m_label);
    if (m_dot)
        w += kTagDot + kDotGap;
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() + 2 * kVInset)));
}

void LzTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const LzTonePair c = lzTone(m_tone);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(c.tint);
    p.drawRoundedRect(r, 6, 6);
    qreal x = sideInset();
    if (m_dot) {
        p.setBrush(c.text);
        p.drawEllipse(QRectF(x, r.center().y() - kTagDot / 2, kTagDot, kTagDot));
        x += kTagDot + kDotGap;
    }
    const QFont f = tagFont();
    p.setFont(f);
    p.setPen(c.text);
    const QFontMetricsF fm(f);
    const QString shown = fm.elidedText(m_label, Qt::ElideRight, r.width() - x - sideInset() + 1);
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
}
