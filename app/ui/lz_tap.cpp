/*
 * Wraps an optional child in a margin-free layout and hands clicks to an LzPress, which emits
 * tapped() and then runs onTap.
 */
#include "ui/lz_tap.h"

#include "ui/lz_press.h"

#include <QPointer>
#include <QVBoxLayout>

LzTap::LzTap(QWidget *child, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap))
{
    m_press = new LzPress(
        this,
        [this] {
            // Watches the tap across tapped(), because a handler there may delete it; m_onTap is
            // then left unread.
            QPointer<LzTap> self(this);
            emit tapped();
            // The action may delete this tap (a dialog closing); copy it first.
            if (auto action = self ? m_onTap : std::function<void()>())
                action();
        },
        LzPress::Cursor::always);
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
