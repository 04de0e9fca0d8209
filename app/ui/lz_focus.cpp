/*
 * Gives a control a keyboard focus ring and key activation through an event filter. LzFocus is a
 * child of the control found by its object name, so install reuses an existing one instead of
 * stacking filters. Focus-in decides from its reason whether the keyboard brought the focus and
 * shows or hides a FocusMark laid over the control, which reads the radius back from LzFocus. Key
 * presses go to activate.
 */
#include "ui/lz_focus.h"

#include "start/lz.h"
#include "ui/lz_press.h"
#include "ui/lz_switch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

const QString kFocusName = QStringLiteral("LzFocus");

// Laid over the control and drawing the ring. A focus frame: assistive tools leave it out of the
// control's children.
class FocusMark : public QFocusFrame
{
public:
    FocusMark(QWidget *control, const LzFocus *focus) : QFocusFrame(control), m_focus(focus) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // A negative radius such as kRound gives round ends: 16 on a 32 px high control.
        const qreal radius = m_focus->radius() < 0 ? r.height() / 2 : m_focus->radius();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(Lz::kBrand), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), qMax<qreal>(0, radius - 1), qMax<qreal>(0, radius - 1));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawRoundedRect(r.adjusted(2.75, 2.75, -2.75, -2.75), qMax<qreal>(0, radius - 2.75),
                          qMax<qreal>(0, radius - 2.75));
    }

private:
    const LzFocus *m_focus;
};

} // namespace

LzFocus::LzFocus(QWidget *control, qreal radius) : QObject(control), m_control(control), m_radius(radius)
{
    setObjectName(kFocusName);
    control->installEventFilter(this);
}

LzFocus *LzFocus::install(QWidget *control, qreal radius)
{
    if (LzFocus *focus = of(control)) {
        focus->setRadius(radius);
        return focus;
    }
    return new LzFocus(control, radius);
}

LzFocus *LzFocus::of(const QWidget *control)
{
    // Direct children only, so the focus of a widget inside the control is not taken for the
    // control's.
    return control ? control->findChild<LzFocus *>(kFocusName, Qt::FindDirectChildrenOnly) : nullptr;
}

void LzFocus::setRadius(qreal radius)
{
    m_radius = radius;
    if (m_mark)
        m_mark->update();
}

qreal LzFocus::radius() const
{
    return m_radius;
}

bool LzFocus::markShown() const
{
    return m_mark && m_mark->isVisible();
}

void LzFocus::showMark(bool shown)
{
    if (!shown) {
        if (m_mark)
            m_mark->hide();
        return;
    }
    // Made on the first keyboard focus and afterwards only hidden; raise keeps it above children
    // added since.
    if (!m_mark)
        m_mark = new FocusMark(m_control, this);
    m_mark->setGeometry(m_control->rect());
    m_mark->raise();
    m_mark->show();
}

bool LzFocus::activate(const QKeyEvent *key)
{
    const int k = key->key();
    const bool space = k == Qt::Key_Space;
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    // Any modifier but the keypad one, or a held-key repeat, passes the key on.
    if ((!space && !enter) || (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat())
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(m_control)) {
        // A button clicks itself on Space; a toggle takes Space alone.
        const bool toggle = qobject_cast<QCheckBox *>(button) || qobject_cast<LzSwitch *>(button);
        // Space stays with the button's own handling; toggles and disabled buttons ignore Enter
        // here.
        if (!enter || toggle || !button->isEnabled())
            return false;
        // Nothing of this object is touched after click, since the button, and this child with it,
        // may be gone.
        button->click(); // may delete the button
        return true;
    }
    LzPress *press = LzPress::of(m_control);
    return press && press->trigger(); // may delete the control
}

bool LzFocus::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_control)
        return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        switch (static_cast<QFocusEvent *>(e)->reason()) {
        case Qt::MouseFocusReason:
            m_fromKeyboard = false;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break; // back with its window: as it was
        default:
            m_fromKeyboard = true;
            break;
        }
        showMark(m_fromKeyboard);
        break;
    case QEvent::FocusOut:
        showMark(false);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_fromKeyboard = false;
        showMark(false);
        break;
    case QEvent::Resize:
        if (m_mark)
            m_mark->setGeometry(m_control->rect());
        break;
    case QEvent::KeyPress:
        // Returning true keeps a handled key from reaching the control as well.
        if (activate(static_cast<QKeyEvent *>(e))) {
            e->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}
