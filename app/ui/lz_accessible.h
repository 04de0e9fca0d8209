#pragma once

#include <QAccessibleWidget>

// What screen readers and UI automation see of a kit widget: its role, its text (the accessible
// name when one is set, else what it shows) and, for tappable widgets, a press action that taps it.
// An icon is a graphic without a name (its ligature is no text); a chip is a check box with its count
// in its name, a segment a page tab, a notice (toast, error banner) a notification.
// The kit installs the factory for these once per process.
class LzAccessible : public QAccessibleWidget
{
public:
    LzAccessible(QWidget *widget, QAccessible::Role role);

    QAccessible::Role role() const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // The interface for a kit class, or null for the toolkit's own.
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // The text a widget shows: its own for kit texts and buttons, else its kit texts joined.
    static QString shownText(const QWidget *widget);

    // What a kit widget is to assistive tools where its class alone does not say it. Each mark
    // stays on the widget; a changed state is told to the tools.
    static void setRole(QWidget *widget, QAccessible::Role role);
    // A widget's accessible name and description, set only when they change: Qt tells the tools of
    // every call, and a row that says its texts again on each refresh floods a screen reader's queue
    // until it drops what shows meanwhile (a notice).
    static void setName(QWidget *widget, const QString &name);
    static void setDescription(QWidget *widget, const QString &description);
    // Checkable, with this state; a page tab is selected instead.
    static void setChecked(QWidget *widget, bool checked);
    // Expandable (a section header), expanded or collapsed.
    static void setExpanded(QWidget *widget, bool expanded);
    // A popup window that owner opened: in the tree under owner while it lives (a popup is no
    // window of the application's own for assistive tools).
    static void setPopup(QWidget *owner, QWidget *popup);
    // Reads a notice out now, as when it first showed; nothing while it is hidden.
    static void announce(QWidget *notice);
    // Says text as a notice where nothing shows one (the outcome of an action that keeps the focus):
    // a notification on context's window that nobody sees, read out as it shows. Nothing while
    // context is hidden.
    static void notify(QWidget *context, const QString &text);
    // A kit control whose checked or selected state changed tells it.
    static void tellChecked(QWidget *widget);
    static void tellSelected(QWidget *widget);
};
