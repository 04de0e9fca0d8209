/*
 * Paints the outlined brand button and gives its size hint. The LzPress made in the constructor
 * runs the tap action and tracks the pointer. Each hover change repaints, so the tint follows the
 * pointer. The width hint and the painted label both use the 14-point, weight-500 font, so the
 * hint matches what is drawn.
 */
#include "ui/lz_outline_btn.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"

#include <QFontMetricsF>
#include <QPainter>

LzOutlineBtn::LzOutlineBtn(const QString &icon, const QString &text, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_press(new LzPress(this, std::move(onTap)))
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, 11);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Repainting on every hover change is what makes the fill switch between white and the brand
    // tint.
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
}

QSize LzOutlineBtn::sizeHint() const
{
    const QFontMetrics fm(Lz::font(14, 500));
    // The extra 64 holds the 19-pixel icon and the 7-pixel gap, and the 38 left over pads the
    // sides; a label 100 wide hints 164.
    return QSize(fm.horizontalAdvance(text()) + 64, kHeight);
}

void LzOutlineBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = QColor::fromRgba(Lz::kBrand);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is drawn sharp rather
    // than spread over two pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(Lz::kBrandOutline).darker(108), 1));
    // A disabled button stays white even under the pointer.
    p.setBrush(m_press->hovered() && isEnabled() ? QColor::fromRgba(Lz::kBrandTint) : QColor(Qt::white));
    p.drawRoundedRect(r, 11, 11);
    const QFont font = Lz::font(14, 500);
    const QFontMetricsF fm(font);
    const qreal iconSize = 19;
    const qreal total = iconSize + 7 + fm.horizontalAdvance(text());
    // Icon and label are centred as one group: on a button 200 wide with a label 100 wide, the
    // total is 126 and drawing starts at 37.
    qreal x = (width() - total) / 2;
    const qreal cy = height() / 2.0;
    LzIcons::paint(p, QRectF(x, cy - iconSize / 2, iconSize, iconSize), m_icon, iconSize, brand);
    x += iconSize + 7;
    p.setFont(font);
    p.setPen(brand);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
