#pragma once

#include <QAccessibleWidget>

// What screen readers and UI automation see of a kit widget: its role, its text (the accessible
// name when one is set, else what it shows) and, for tappable widgets, a press action that taps it.
// An icon is a graphic without a name (its ligature is no text); a selectable chip says whether it is on.
// The kit installs the factory for these once per process.
class LzAccessible : public QAccessibleWidget
{
public:
    LzAccessible(QWidget *widget, QAccessible::Role role);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // The interface for a kit class, or null for the toolkit's own.
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // The text a widget shows: its own for kit texts and buttons, else its kit texts joined.
    static QString shownText(const QWidget *widget);
};
