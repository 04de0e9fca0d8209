#include "ui/lz_tap.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

LzTap::LzTap(QWidget *child, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    if (child) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(child);
    }
}

LzTap::LzTap(std::function<void()> onTap, QWidget *parent) : LzTap(nullptr, std::move(onTap), parent)
{
}

void LzTap::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void LzTap::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    m_pressed = false;
    e->accept();
    if (!rect().contains(e->position().toPoint()))
        return;
    QPointer<LzTap> self(this);
    emit tapped();
    // The action may delete this tap (a dialog closing); copy it first.
    if (auto action = self ? m_onTap : std::function<void()>())
        action();
}
