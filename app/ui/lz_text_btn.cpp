/*
 * Draws a borderless, text-only button whose colour follows its enabled and hover state. LzPress
 * holds the tap callback and tracks hover, and every hover change triggers a repaint.
 */
#include "ui/lz_text_btn.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_press.h"

#include <QFontMetrics>
#include <QPainter>

// An invalid colour, such as the default-constructed one, falls back to the brand colour.
LzTextBtn::LzTextBtn(const QString &text, std::function<void()> onTap, QColor color, qreal size, QWidget *parent)
    : QAbstractButton(parent), m_color(color.isValid() ? color : QColor::fromRgba(Lz::kBrand)), m_size(size),
      m_press(new LzPress(this, std::move(onTap)))
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, 6);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // qOverload picks the no-argument update(); without this connection the darker hover colour
    // would only appear at the next unrelated repaint.
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
}

void LzTextBtn::setOnTap(std::function<void()> onTap)
{
    m_press->setOnTap(std::move(onTap));
}

QColor LzTextBtn::shownColor() const
{
    if (!isEnabled())
        return QColor::fromRgba(Lz::kMutedText);
    // darker(115) divides the colour's value by 1.15, so a value of 230 becomes 200.
    return m_press->hovered() ? m_color.darker(115) : m_color;
}

QSize LzTextBtn::sizeHint() const
{
    const QFontMetrics fm(Lz::font(m_size, 500));
    // The extra 12 px gives 6 px on each side of the text. The height is the line height plus 6
    // but never below 28: a 17 px line gives 28, and a 24 px line gives 30.
    return QSize(fm.horizontalAdvance(text()) + 12, qMax(28, fm.height() + 6));
}

void LzTextBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(Lz::font(m_size, 500));
    p.setPen(shownColor());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
