/*
 * Sets up a label to show plain, wrapping, selectable text in the kit font and a given colour,
 * with a selection tint taken from the brand tint.
 */
#include "ui/lz_selectable_text.h"

#include "start/lz.h"

LzSelectableText::LzSelectableText(const QString &text, qreal size, int weight, QColor color, QWidget *parent)
    : QLabel(parent)
{
    // Plain text format stops any markup in the text from being interpreted.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setFont(Lz::font(size, weight));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Highlight, QColor::fromRgba(Lz::kBrandTint).darker(112));
    // Selected text keeps its own colour over the darkened tint.
    pal.setColor(QPalette::HighlightedText, color);
    setPalette(pal);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Strong focus lets Tab reach it so the keyboard can select.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}
