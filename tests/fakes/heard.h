#pragma once

// What assistive tools are told. Offscreen Qt tells them nothing: while a Heard lives, accessibility
// is switched on and every event is kept here, with its object's role and name as they were when it
// was told, as a screen reader would read them.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class Heard
{
public:
    struct Told
    {
        QAccessible::Event type;
        QPointer<QObject> object;
        QAccessible::Role role;
        QString name;
    };

    Heard()
    {
        told().clear();
        QAccessible::installUpdateHandler(&keep);
        switchOn(true);
    }
    ~Heard()
    {
        switchOn(false);
        QAccessible::installUpdateHandler(nullptr);
        told().clear();
    }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    static QList<Told> &told()
    {
        static QList<Told> events;
        return events;
    }
    void clear() { told().clear(); }

    // The texts of the notices read out (notifications that showed), in order.
    QStringList notices() const
    {
        QStringList out;
        for (const Told &t : std::as_const(told()))
            if (t.type == QAccessible::ObjectShow && t.role == QAccessible::Notification)
                out << t.name;
        return out;
    }
    // How many events of that type object was the subject of.
    int count(QAccessible::Event type, const QObject *object) const
    {
        int n = 0;
        for (const Told &t : std::as_const(told()))
            n += t.type == type && t.object == object;
        return n;
    }
    // The object that took the focus last, or null.
    QObject *lastFocus() const
    {
        for (qsizetype i = told().size() - 1; i >= 0; --i)
            if (told()[i].type == QAccessible::Focus)
                return told()[i].object;
        return nullptr;
    }

private:
    static void switchOn(bool on);
    static void keep(QAccessibleEvent *e)
    {
        Told t{e->type(), e->object(), QAccessible::NoRole, QString()};
        // Read only objects that live: one on its way out is told of too.
        const bool alive = t.type == QAccessible::ObjectShow || t.type == QAccessible::Focus ||
                           t.type == QAccessible::NameChanged || t.type == QAccessible::DescriptionChanged ||
                           t.type == QAccessible::StateChanged;
        if (QAccessibleInterface *iface = alive ? e->accessibleInterface() : nullptr) {
            t.role = iface->role();
            t.name = iface->text(QAccessible::Name);
        }
        told().append(t);
    }
};
