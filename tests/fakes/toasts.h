#pragma once

// Reading the notices (LzToast) shown over a widget's window.

#include "ui/lz_toast.h"

#include <QChildEvent>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The text of the notice shown over w's window now; empty when none is.
inline QString toastText(QWidget *w)
{
    LzToast *t = LzToast::current(w->window());
    return t ? t->text() : QString();
}

// Whether the notice shown over w's window now is an error.
inline bool toastIsError(QWidget *w)
{
    LzToast *t = LzToast::current(w->window());
    return t && t->isError();
}

// The notice shown now as one string: "!" before the text of an error; empty when none is shown.
inline QString lastToast(QWidget *w)
{
    return (toastIsError(w) ? QStringLiteral("!") : QString()) + toastText(w);
}

// The text of the notice over w's window once one shows (within 20 s), or empty.
inline QString noticeText(QWidget *w)
{
    LzToast *t = nullptr;
    if (!QTest::qWaitFor([&] { return (t = LzToast::current(w->window())) != nullptr; }, 20000))
        return {};
    return t->text();
}

// Every notice shown on a window, in order.
class ToastLog : public QObject
{
public:
    explicit ToastLog(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    QStringList texts;
    QList<bool> errors;
    bool contains(const QString &text) const { return texts.contains(text); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_window && e->type() == QEvent::ChildPolished)
            if (auto *t = qobject_cast<LzToast *>(static_cast<QChildEvent *>(e)->child()); t && !seen.contains(t)) {
                seen << t;
                texts << t->text();
                errors << t->isError();
            }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QList<QPointer<LzToast>> seen;
};
