/*
 * Paints a combo box as a single-line field: a rounded white box with the theme outline (grey fill
 * when disabled), the current text or the placeholder elided on the left, and a drop-down arrow at
 * the right. Its size hints are derived from the same inset and arrow sizes the painting uses.
 */
#include "ui/lz_select.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

// Left and right padding inside the box.
constexpr int kInset = 10;
// Side of the square the arrow icon is painted in.
constexpr int kArrow = 18;

} // namespace

LzSelect::LzSelect(QWidget *parent) : QComboBox(parent)
{
    setFont(Lz::font(13));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight); // never squeezed by a form short of room
    setAttribute(Qt::WA_Hover);
    LzStyle::setFocusRadius(this, 9);
}

// Widest of the placeholder and every item, plus both insets, the arrow and a 6 px gap: a widest
// text of 80.3 gives 81 + 20 + 18 + 6 = 125.
QSize LzSelect::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal widest = fm.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(itemText(i)));
    return QSize(int(std::ceil(widest)) + 2 * kInset + kArrow + 6, kHeight);
}

QSize LzSelect::minimumSizeHint() const
{
    // Room for the insets, arrow and gap with no text at all.
    return QSize(2 * kInset + kArrow + 6, kHeight);
}

void LzSelect::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const LzBorder border = Lz::border(QColor::fromRgba(Lz::kCardOutline));
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor::fromRgba(Lz::kGrayFill));
    p.drawRoundedRect(r, border.radius, border.radius);
    border.paint(p, r);

    // With no current item the placeholder is shown and drawn muted.
    const bool none = currentIndex() < 0;
    const QString shown = none ? placeholderText() : currentText();
    // The text box ends before the arrow and its gap; qMax stops it going negative in a very
    // narrow box.
    const QRectF textBox(kInset, 0, qMax<qreal>(0, width() - 2 * kInset - kArrow - 6), height());
    p.setFont(font());
    p.setPen(QColor::fromRgba(none || !isEnabled() ? Lz::kMutedText : Lz::kText));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(shown, Qt::ElideRight, textBox.width()));
    LzIcons::paint(p, QRectF(width() - kInset - kArrow, (height() - kArrow) / 2.0, kArrow, kArrow),
                   QStringLiteral("arrow_drop_down"), kArrow, QColor::fromRgba(Lz::kMutedText));
}
