#include "ui/lz_check_box.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"

#include <QPainter>

LzCheckBox::LzCheckBox(const QString &text, bool checked, QWidget *parent)
    : QCheckBox(text, parent), m_press(new LzPress(this, {}, LzPress::Cursor::always))
{
    setChecked(checked);
    setFont(Lz::font(12.5));
    LzStyle::setFocusRadius(this, 5);
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
}

QSize LzCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(kBox + kGap + fm.horizontalAdvance(text()) + 2, qMax(kBox, fm.height()) + 4);
}

void LzCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    p.drawText(QRectF(kBox + kGap, 0, width() - kBox - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
