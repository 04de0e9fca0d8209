#pragma once

#include "core/publish_records.h"
#include "ui/lz_card.h"

#include <QList>
#include <functional>

class LzText;
class QVBoxLayout;

namespace distribute {
class JobRow;
} // namespace distribute

// The recent-jobs card of the distribution screen: one row per job in the service's order, rows
// updated in place; its own "刷新" asks for the jobs alone.
class DistributeRecent : public LzCard
{
    Q_OBJECT
public:
    explicit DistributeRecent(std::function<void()> onRefresh, QWidget *parent = nullptr);

    void sync(const QList<PublishJob> &jobs);

    // A creation time longer than 16 characters shows its characters 5 to 15 (month-day hour:minute).
    static QString jobTime(const QString &createdAt);

private:
    LzText *m_none;
    QVBoxLayout *m_list;
    QList<distribute::JobRow *> m_rows;
};
