#pragma once

#include <QList>
#include <QString>

class QWidget;

// One entry of the main frame's navigation: a page key, its title, icons, group and the factory
// of its screen (null while the screen is not built: the frame shows the titled placeholder).
struct LzNavItem
{
    using Factory = QWidget *(*)();

    QString key;
    QString title;
    QString icon;
    QString group;
    QString activeIcon;
    Factory factory = nullptr;

    // The five entries of the top bar and the fourteen of the side bar, in their order.
    static const QList<LzNavItem> &topItems();
    static const QList<LzNavItem> &sideItems();
    // The entry of a page key among both lists, or null.
    static const LzNavItem *find(const QString &key);
};
