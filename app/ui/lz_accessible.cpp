/*
 * Gives the kit's widgets accessibility interfaces. A factory, installed when the core application
 * starts and then moved ahead of the toolkit's own, answers LzAccessible with a role taken from a
 * role stored on the widget or from its class. LzAccessible reads the widget live: the name from
 * the accessible name or the shown texts, the state from the widget's kind and from dynamic
 * properties, and the press action through LzPress or QAbstractButton. The static setters store
 * those properties and send change events. setPopup links a popup and its owner, so the popup
 * shows as the owner's last child and names the owner as its parent.
 */
#include "ui/lz_accessible.h"

#include "ui/lz_banner.h"
#include "ui/lz_chip.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_press.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_seg.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>

namespace {

// Dynamic properties kept on the widgets: a role, a checked and an expanded state, and the two
// ends of a popup link.
constexpr char kRole[] = "lzAccessibleRole";
constexpr char kChecked[] = "lzAccessibleChecked";
constexpr char kExpanded[] = "lzAccessibleExpanded";
constexpr char kPopup[] = "lzAccessiblePopup";
constexpr char kOwner[] = "lzAccessibleOwner";
// How long a notify() widget lives, in milliseconds.
constexpr int kNoticeMs = 8000;

// The widget held in a QObject * property; null when the property is unset or holds no widget.
QWidget *linked(const QWidget *w, const char *name)
{
    return qobject_cast<QWidget *>(w->property(name).value<QObject *>());
}

// The popup of w while it shows.
QWidget *shownPopup(const QWidget *w)
{
    QWidget *popup = linked(w, kPopup);
    return popup && popup->isVisible() ? popup : nullptr;
}

// The event marks which state flags changed, not their new values; the reader asks state() for
// those.
void tellState(QWidget *w, void (*mark)(QAccessible::State &))
{
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent e(w, changed);
    QAccessible::updateAccessibility(&e);
}

// The roles for which an untappable press shows as disabled in state().
bool pressable(QAccessible::Role r)
{
    return r == QAccessible::Button || r == QAccessible::CheckBox || r == QAccessible::RadioButton ||
           r == QAccessible::PageTab;
}

void installFactory()
{
    QAccessible::installFactory(&LzAccessible::factory);
    // The last factory is asked first. A QApplication installs the toolkit's own once it is built,
    // and that one answers for every plain widget: this one goes after it. The application may be a
    // QCoreApplication (qApp would cast it to whatever application the includes before name).
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        QAccessible::removeFactory(&LzAccessible::factory);
        QAccessible::installFactory(&LzAccessible::factory);
    });
}

} // namespace

// Runs installFactory when the core application object is built.
Q_COREAPP_STARTUP_FUNCTION(installFactory)

LzAccessible::LzAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
{
}

// Qt asks each factory with the widget's own class name first, then with each base class's name,
// and the first interface answered wins. The checks run in order, so a stored role beats every
// class rule, and a tab inside LzSeg is found before the generic press rule.
QAccessibleInterface *LzAccessible::factory(const QString &className, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w)
        return nullptr;
    // A role given to the widget, once asked for the widget's own class.
    if (const QVariant given = w->property(kRole); given.isValid() && className == QLatin1String(w->metaObject()->className()))
        return new LzAccessible(w, QAccessible::Role(given.toInt()));
    if (className == QLatin1String("LzText") || className == QLatin1String("LzTag") ||
        className == QLatin1String("LzStatusDot"))
        return new LzAccessible(w, QAccessible::StaticText);
    if (className == QLatin1String("LzSpinnerView"))
        return new LzAccessible(w, QAccessible::Animation);
    if (className == QLatin1String("LzSeg"))
        return new LzAccessible(w, QAccessible::PageTabList);
    // A text button is a tab only inside an LzSeg; anywhere else the press rule below makes it a
    // button.
    if (className == QLatin1String("LzTextBtn") && qobject_cast<LzSeg *>(w->parentWidget()))
        return new LzAccessible(w, QAccessible::PageTab);
    if (className == QLatin1String("LzInput"))
        return new LzAccessible(w, QAccessible::Client);
    if (className == QLatin1String("LzToast"))
        return new LzAccessible(w, QAccessible::Notification);
    // Red banners are notifications; other tones are static text.
    if (auto *banner = qobject_cast<LzBanner *>(w); banner && className == QLatin1String("LzBanner"))
        return new LzAccessible(w, banner->tone() == LzTagTone::red ? QAccessible::Notification
                                                                    : QAccessible::StaticText);
    if (className == QLatin1String("LzIcon") || className == QLatin1String("LzIconTile"))
        return new LzAccessible(w, QAccessible::Graphic);
    if (className == QLatin1String("LzTargetChip") || className == QLatin1String("LzChip"))
        return new LzAccessible(w, QAccessible::CheckBox);
    // Whatever takes taps through the kit's press is a button; a check box stays the toolkit's.
    if (LzPress::of(w) && !qobject_cast<QCheckBox *>(w))
        return new LzAccessible(w, QAccessible::Button);
    return nullptr;
}

// Specific kinds go first, and a chip with a count adds its count text after a space. Any other
// widget joins, with spaces, the texts of its LzText descendants that are visible within it and
// not empty: "Title" and "3 items" give "Title 3 items".
QString LzAccessible::shownText(const QWidget *w)
{
    if (auto *t = qobject_cast<const LzText *>(w))
        return t->text();
    if (auto *t = qobject_cast<const LzTag *>(w))
        return t->text();
    if (auto *t = qobject_cast<const LzStatusDot *>(w))
        return t->text();
    if (auto *chip = qobject_cast<const LzChip *>(w))
        return chip->count() ? chip->text() + QLatin1Char(' ') + chip->countText() : chip->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    QStringList parts;
    for (const LzText *t : w->findChildren<LzText *>())
        if (t->isVisibleTo(w) && !t->text().isEmpty())
            parts << t->text();
    return parts.join(QLatin1Char(' '));
}

// Read on each call, so a role set after the interface was made still counts.
QAccessible::Role LzAccessible::role() const
{
    const QVariant given = widget()->property(kRole);
    return given.isValid() ? QAccessible::Role(given.toInt()) : QAccessibleWidget::role();
}

// A popup names its owner as its parent, matching child() below.
QAccessibleInterface *LzAccessible::parent() const
{
    if (QWidget *owner = linked(widget(), kOwner))
        return QAccessible::queryAccessibleInterface(owner);
    return QAccessibleWidget::parent();
}

int LzAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + (shownPopup(widget()) ? 1 : 0);
}

QAccessibleInterface *LzAccessible::child(int index) const
{
    // The shown popup takes the index after the widget's own children: with 2 own children it is
    // child 2, and childCount() is 3.
    const int own = QAccessibleWidget::childCount();
    if (index == own)
        if (QWidget *popup = shownPopup(widget()))
            return QAccessible::queryAccessibleInterface(popup);
    return QAccessibleWidget::child(index);
}

int LzAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (QWidget *popup = shownPopup(widget()); popup && child && child->object() == popup)
        return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
}

// The name falls back from the accessible name to the shown text; every other text is the
// toolkit's.
QString LzAccessible::text(QAccessible::Text t) const
{
    QWidget *w = widget();
    if (t == QAccessible::Name) {
        // An input's frame is no stop of its own: its editor carries the name.
        if (qobject_cast<LzInput *>(w))
            return QString();
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        return shownText(w);
    }
    return QAccessibleWidget::text(t);
}

// Built in layers: the toolkit's state, then the widget's kind, then the stored properties, which
// override the kind.
QAccessible::State LzAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    QWidget *w = widget();
    if (auto *chip = qobject_cast<LzChip *>(w)) {
        s.checkable = true;
        s.checked = chip->isSelected();
    } else if (auto *target = qobject_cast<LzTargetChip *>(w)) {
        s.checkable = true;
        s.checked = target->isSelected();
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        s.pressed = b->isDown();
    } else if (auto *tile = qobject_cast<LzHoverTile *>(w)) {
        s.selectable = true;
        s.selected = tile->selected();
    }
    if (const QVariant checked = w->property(kChecked); checked.isValid()) {
        s.checkable = true;
        s.checked = checked.toBool();
    }
    // Example: an LzSeg tab with the checked property true ends with selected true and checked
    // false.
    if (role() == QAccessible::PageTab) {
        // A tab is selected, not checked.
        s.selectable = true;
        s.selected = s.selected || s.checked;
        s.checkable = s.checked = false;
    }
    if (const QVariant expanded = w->property(kExpanded); expanded.isValid()) {
        s.expandable = true;
        s.expanded = expanded.toBool();
        s.collapsed = !s.expanded;
    }
    if (role() == QAccessible::Animation)
        s.busy = w->isVisible();
    // A press that takes no taps marks a pressable role disabled.
    if (const LzPress *press = LzPress::of(w); press && pressable(role()) && !press->tappable())
        s.disabled = true;
    return s;
}

// Press is offered first: through LzPress when it takes taps, or for a plain button without a
// press when it is enabled.
QStringList LzAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (const LzPress *press = LzPress::of(widget()); press && press->tappable())
        names.prepend(QAccessibleActionInterface::pressAction());
    else if (auto *b = qobject_cast<QAbstractButton *>(widget()); b && !press && b->isEnabled())
        names.prepend(QAccessibleActionInterface::pressAction());
    return names;
}

void LzAccessible::doAction(const QString &actionName)
{
    if (actionName == QAccessibleActionInterface::pressAction()) {
        if (LzPress *press = LzPress::of(widget()))
            press->trigger(); // may delete the widget
        else if (auto *b = qobject_cast<QAbstractButton *>(widget()))
            b->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void LzAccessible::setRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kRole, int(role));
}

// The first call only records the value, and an event goes out only when a stored value changes.
// Unset to true sends none, and true to false sends one, as a selected change for a tab.
void LzAccessible::setChecked(QWidget *widget, bool checked)
{
    const QVariant was = widget->property(kChecked);
    widget->setProperty(kChecked, checked);
    if (!was.isValid() || was.toBool() == checked)
        return;
    if (widget->property(kRole).toInt() == int(QAccessible::PageTab))
        tellSelected(widget);
    else
        tellChecked(widget);
}

// Same rule as setChecked; a change marks both expanded and collapsed as changed.
void LzAccessible::setExpanded(QWidget *widget, bool expanded)
{
    const QVariant was = widget->property(kExpanded);
    widget->setProperty(kExpanded, expanded);
    if (was.isValid() && was.toBool() != expanded)
        tellState(widget, [](QAccessible::State &s) { s.expanded = s.collapsed = true; });
}

void LzAccessible::setName(QWidget *widget, const QString &name)
{
    // Set only on a change, so an unchanged name sends no name-change event.
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void LzAccessible::setDescription(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

// Links both ways through properties. The owner's link is cleared when the popup is destroyed,
// unless a newer popup has replaced it by then, and the connection goes with the owner.
void LzAccessible::setPopup(QWidget *owner, QWidget *popup)
{
    owner->setProperty(kPopup, QVariant::fromValue<QObject *>(popup));
    popup->setProperty(kOwner, QVariant::fromValue<QObject *>(owner));
    QObject::connect(popup, &QObject::destroyed, owner, [owner, popup] {
        if (owner->property(kPopup).value<QObject *>() == popup)
            owner->setProperty(kPopup, QVariant());
    });
    // The owner's child is read when the popup shows.
    QAccessibleEvent e(owner, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&e);
}

void LzAccessible::announce(QWidget *notice)
{
    // Only a visible notice raises ObjectShow; a hidden one sends nothing.
    if (!notice->isVisible())
        return;
    QAccessibleEvent e(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&e);
}

void LzAccessible::notify(QWidget *context, const QString &text)
{
    // Nothing happens for a null or hidden context or an empty text.
    if (!context || !context->isVisible() || text.isEmpty())
        return;
    // Each notice an object of its own, as each toast is; it stays a while, so that the reader still
    // finds it when it asks for its text.
    auto *notice = new QWidget(context->window());
    notice->setObjectName(QStringLiteral("LzNotice"));
    // The role and name are set before show(). The widget is 1×1 at the window's corner, lowered
    // under its siblings, passes mouse events through and takes no focus.
    setRole(notice, QAccessible::Notification);
    notice->setAccessibleName(text);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setGeometry(0, 0, 1, 1);
    // The window owns the notice, and the timer deletes it after kNoticeMs.
    QTimer::singleShot(kNoticeMs, notice, &QObject::deleteLater);
    notice->lower();
    notice->show();
}

void LzAccessible::tellChecked(QWidget *widget)
{
    tellState(widget, [](QAccessible::State &s) { s.checked = true; });
}

void LzAccessible::tellSelected(QWidget *widget)
{
    tellState(widget, [](QAccessible::State &s) { s.selected = true; });
}
