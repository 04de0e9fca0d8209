#pragma once

#include <QAbstractButton>

// A button that paints itself and repaints when the pointer enters or leaves it, so its look can
// follow underMouse(). Subclasses draw in paintEvent.
class LzHoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LzHoverButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
};
