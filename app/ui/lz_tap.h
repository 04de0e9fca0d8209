#pragma once

#include <QWidget>
#include <functional>

class LzPress;

// Makes its content clickable: a click anywhere inside, transparent parts included, runs onTap,
// and the pointer over it is the hand. Children that take clicks themselves keep them.
class LzTap : public QWidget
{
    Q_OBJECT
public:
    LzTap(QWidget *child, std::function<void()> onTap, QWidget *parent = nullptr);
    explicit LzTap(std::function<void()> onTap, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    LzPress *press() const { return m_press; }

signals:
    void tapped();

private:
    QWidget *m_child = nullptr;
    std::function<void()> m_onTap;
    LzPress *m_press;
};
