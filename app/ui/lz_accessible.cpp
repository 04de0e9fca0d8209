#include "ui/lz_accessible.h"

#include "ui/lz_chip.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_press.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>

namespace {

void installFactory()
{
    QAccessible::installFactory(&LzAccessible::factory);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFactory)

LzAccessible::LzAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
{
}

QAccessibleInterface *LzAccessible::factory(const QString &className, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w)
        return nullptr;
    if (className == QLatin1String("LzText") || className == QLatin1String("LzTag") ||
        className == QLatin1String("LzStatusDot"))
        return new LzAccessible(w, QAccessible::StaticText);
    if (className == QLatin1String("LzSpinnerView"))
        return new LzAccessible(w, QAccessible::Animation);
    if (className == QLatin1String("LzSeg"))
        return new LzAccessible(w, QAccessible::PageTabList);
    if (className == QLatin1String("LzIcon") || className == QLatin1String("LzIconTile"))
        return new LzAccessible(w, QAccessible::Graphic);
    if (className == QLatin1String("LzTargetChip"))
        return new LzAccessible(w, QAccessible::Button);
    // Whatever takes taps through the kit's press is a button; a check box stays the toolkit's.
    if (LzPress::of(w) && !qobject_cast<QCheckBox *>(w))
        return new LzAccessible(w, QAccessible::Button);
    return nullptr;
}

QString LzAccessible::shownText(const QWidget *w)
{
    if (auto *t = qobject_cast<const LzText *>(w))
        return t->text();
    if (auto *t = qobject_cast<const LzTag *>(w))
        return t->text();
    if (auto *t = qobject_cast<const LzStatusDot *>(w))
        return t->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    QStringList parts;
    for (const LzText *t : w->findChildren<LzText *>())
        if (t->isVisibleTo(w) && !t->text().isEmpty())
            parts << t->text();
    return parts.join(QLatin1Char(' '));
}

QString LzAccessible::text(QAccessible::Text t) const
{
    QWidget *w = widget();
    if (t == QAccessible::Name) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        return shownText(w);
    }
    return QAccessibleWidget::text(t);
}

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
    if (role() == QAccessible::Animation)
        s.busy = w->isVisible();
    if (const LzPress *press = LzPress::of(w); press && role() == QAccessible::Button && !press->tappable())
        s.disabled = true;
    return s;
}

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
