/*
 * Sizes and paints the kit's check box itself: a 16 px box, an 8 px gap, then the text, elided
 * when the widget is narrower than its hint. LzPress supplies the hover that turns the empty box's
 * border to the brand colour, and the resize handler makes the text the tooltip while it is cut.
 */
#include "ui/lz_check_box.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"
#include "ui/lz_text.h"

#include <QPainter>

LzCheckBox::LzCheckBox(const QString &text, bool checked, QWidget *parent)
    : QCheckBox(text, parent), m_press(new LzPress(this, {}, LzPress::Cursor::always))
{
    setChecked(checked);
    setFont(Lz::font(kTextSize));
    // Narrower than its text when the row is: the text elides.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    LzStyle::setFocusRadius(this, 5);
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
}

QSize LzCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    // For example, a text 80 px wide gives 16 + 8 + 80 + 2 = 106; the height is the taller of box
    // and line, plus 4.
    return QSize(kBox + kGap + fm.horizontalAdvance(text()) + 2, qMax(kBox, fm.height()) + 4);
}

QSize LzCheckBox::minimumSizeHint() const
{
    const int whole = QFontMetrics(font()).horizontalAdvance(text());
    // Takes from the hint the width that the text can give up by eliding down to
    // LzText::leastWidth.
    return sizeHint() - QSize(whole - LzText::leastWidth(whole, kTextSize), 0);
}

void LzCheckBox::resizeEvent(QResizeEvent *e)
{
    QCheckBox::resizeEvent(e);
    const bool cut = width() < sizeHint().width();
    LzText::tipWhenCut(this, text(), cut);
}

void LzCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Vertically centred, offset by half a pixel so the 1.2 px border stays crisp.
    const QRectF box(0.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Lz::kBrand));
        p.drawRoundedRect(box, 4, 4);
        LzIcons::paint(p, box, QStringLiteral("check"), 13, Qt::white);
    } else {
        p.setPen(QPen(QColor::fromRgba(m_press->hovered() ? Lz::kBrand : Lz::kMutedText), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 4, 4);
    }
    p.setFont(font());
    p.setPen(QColor::fromRgba(Lz::kSecondaryText));
    const qreal room = width() - kBox - kGap;
    p.drawText(QRectF(kBox + kGap, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room));
}
