/*
 * Everything runs through the filter on the watched widget. Enter, Leave and Hide set hovered.
 * Left presses and releases set pressed and emit pressedAt and released. Key presses tap widgets
 * that are not buttons, and EnabledChange refreshes the cursor. On a button the action runs from
 * the button's clicked signal, so the button's own click handling decides; elsewhere a release
 * inside runs it. refreshCursor runs again whenever the action, the held state or the enabled
 * state changes.
 */
#include "ui/lz_press.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

LzPress::LzPress(QWidget *widget, std::function<void()> onTap, Cursor cursor)
    : QObject(widget), m_widget(widget), m_button(qobject_cast<QAbstractButton *>(widget)),
      m_onTap(std::move(onTap)), m_cursor(cursor)
{
    // of() finds this object among the widget's direct children by this name.
    setObjectName(QStringLiteral("LzPress"));
    widget->installEventFilter(this);
    widget->setAttribute(Qt::WA_Hover);
    if (m_button)
        connect(m_button, &QAbstractButton::clicked, this, [this] {
            // A held button still clicks, because it stays enabled, but the action is refused.
            if (m_held)
                return;
            // The action is copied before it runs, because it may delete the widget and with it
            // this object.
            if (auto action = m_onTap)
                action();
        });
    refreshCursor();
}

LzPress *LzPress::of(const QWidget *widget)
{
    // Only direct children are searched, so a widget's nested descendants do not report its
    // LzPress.
    return widget ? widget->findChild<LzPress *>(QStringLiteral("LzPress"), Qt::FindDirectChildrenOnly) : nullptr;
}

void LzPress::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    refreshCursor();
}

void LzPress::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    refreshCursor();
}

bool LzPress::tappable() const
{
    return m_onTap && m_widget->isEnabled() && !m_held;
}

void LzPress::refreshCursor()
{
    const bool hand = m_cursor == Cursor::always || tappable();
    m_widget->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Buttons keep their own focus policy; anything else is a Tab stop while it has an action.
    if (!m_button && (m_widget->focusPolicy() == Qt::NoFocus || m_widget->focusPolicy() == Qt::TabFocus))
        m_widget->setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
}

void LzPress::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged(hovered);
}

bool LzPress::trigger()
{
    if (!tappable())
        return false;
    if (m_button) {
        m_button->click();
        return true;
    }
    auto action = m_onTap;
    action();
    return true;
}

bool LzPress::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_widget)
        return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::Hide:
        setHovered(false);
        // Hide clears pressed, so a release arriving later does not tap.
        m_pressed = false;
        break;
    case QEvent::EnabledChange:
        refreshCursor();
        break;
    case QEvent::KeyPress: {
        // A button clicks itself (Space, and Return through the style); anything else is tapped here.
        auto *key = static_cast<QKeyEvent *>(e);
        const int k = key->key();
        // Any modifier other than the keypad flag, or an auto-repeat, is refused, so holding a key
        // down taps only once.
        if (m_button || (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat())
            break;
        if (trigger()) { // may delete the widget and this
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(e);
        // A press starts only while tappable; the release then checks m_pressed, not tappable, to
        // end it.
        if (me->button() != Qt::LeftButton || !tappable())
            break;
        m_pressed = true;
        emit pressedAt(me->position());
        // On a button the press is not consumed, so the button's own press handling still runs.
        if (m_button)
            break; // the button tracks the click itself
        me->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        emit released();
        if (m_button)
            break;
        me->accept();
        // A release outside the widget cancels the tap. tappable is checked again because it may
        // have changed during the press.
        if (m_widget->rect().contains(me->position().toPoint()) && tappable()) {
            auto action = m_onTap;
            action(); // may delete the widget and this
        }
        // Returns without touching any member, since the action may have deleted this.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}
