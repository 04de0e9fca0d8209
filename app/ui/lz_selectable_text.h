#pragma once

#include <QLabel>

// Plain text that wraps and can be selected and copied with the mouse and the keyboard (Tab to it,
// Shift+arrows or Ctrl+A, then Ctrl+C). Outside text never turns into markup.
class LzSelectableText : public QLabel
{
    Q_OBJECT
public:
    LzSelectableText(const QString &text, qreal size, int weight, QColor color, QWidget *parent = nullptr);
};
