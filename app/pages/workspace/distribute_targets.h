#pragma once

#include "core/engine_records.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class LzBtn;
class LzTargetChip;
class LzText;

// The targets of the distribution card: the header with the count and "全选" / "全不选", one chip
// per engine account, the line about accounts to log in again, or, with no account at all, the
// engine's platforms to go and log in to. Read from the engine state at every sync.
class DistributeTargets : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const AccountInfo &)> tapChip;
        std::function<void()> toggleAll;
        std::function<void()> openAccounts;
    };
    explicit DistributeTargets(Actions actions, QWidget *parent = nullptr);

    void sync(const QStringList &targets, bool local);

    static QString targetKey(const AccountInfo &a) { return a.platform + u'|' + a.account; }
    // The accounts whose login is valid, in the engine's order.
    static QList<AccountInfo> validAccounts();

private:
    Actions m_actions;
    LzText *m_count;
    LzBtn *m_all;
    QWidget *m_chipBox;
    QList<LzTargetChip *> m_chips;
    QStringList m_chipSignature;
    LzText *m_invalidLine;
    QWidget *m_matrix;
    LzText *m_matrixText;
    QWidget *m_matrixChips;
    QStringList m_matrixSignature;
};
