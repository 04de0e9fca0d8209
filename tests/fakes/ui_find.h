#pragma once

#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QString>

// Finding widgets the way a user does: by what they show.

// The shown top-level dialogs with this accessible name (their title).
inline QList<QDialog *> visibleDialogs(const QString &name)
{
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->accessibleName() == name)
            out << d;
    return out;
}

// The visible button inside root whose text is text, or nullptr.
inline QAbstractButton *visibleButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// The kit dialog on screen, or nullptr.
inline LzDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<LzDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The kit button inside root labelled label, or nullptr.
inline LzBtn *buttonLabelled(QWidget *root, const QString &label)
{
    for (LzBtn *b : root->findChildren<LzBtn *>())
        if (b->text() == label)
            return b;
    return nullptr;
}

// Sends a bare event (Enter, Leave, ...) to w, as the window system does when the pointer moves.
inline void sendBare(QWidget *w, QEvent::Type type)
{
    QEvent e(type);
    QCoreApplication::sendEvent(w, &e);
}
