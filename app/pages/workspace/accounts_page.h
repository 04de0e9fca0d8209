#pragma once

#include "core/engine_records.h"
#include "ui/lz_keyed_rows.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class LzBtn;
class LzChip;
class LzPage;
class LzText;
class QVBoxLayout;

// Every platform the engine reports with its capability labels and its accounts: QR login,
// login-state checks, groups and notes, removal. It keeps no data of its own and follows the
// engine state.
class AccountsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountsPage(QWidget *parent = nullptr);
    ~AccountsPage() override;

    struct Timings
    {
        std::chrono::milliseconds checkPoll{1000};
        int checkPolls = 90;
        std::chrono::milliseconds checkAllWait{3000};
        int checkAllRounds = 10;
    };
    static const Timings &timings();
    static void setTimingsForTest(Timings timings);

    QCoro::Task<> check(AccountInfo account);
    QCoro::Task<> checkAll();
    QCoro::Task<> remove(AccountInfo account);
    QCoro::Task<> editGroup(AccountInfo account);
    // The QR login of a new account on the platform.
    QCoro::Task<> login(PlatformInfo platform);

    bool busy() const { return m_busy; }
    QString busyLabel() const { return m_busyLabel; }
    QString group() const { return m_group; }
    void setGroup(const QString &group);

    // The capability labels of a platform, in order.
    static QStringList capabilities(const PlatformInfo &platform);
    // The distinct non-empty groups, sorted by character codes.
    static QStringList groups(const QList<AccountInfo> &accounts);
    bool matchGroup(const AccountInfo &account) const;

    LzPage *page() const { return m_page; }
    // The rows now shown, for tests: platform keys, and "platform/account" of the account rows.
    QStringList shownPlatforms() const;
    QStringList shownAccounts() const;
    QWidget *platformRow(const QString &key) const;
    QWidget *accountRow(const QString &platform, const QString &account) const;

private:
    void rebuild();
    QString signature() const;
    // The shown row widgets that carry the property.
    QList<QWidget *> rowsWith(const char *property) const;
    void buildContent();
    QWidget *buildToolbar();
    void showToolbar(int total, int valid);
    void setBusy(bool busy, const QString &label = QString());

    bool m_busy = false;
    QString m_busyLabel;
    QString m_group;

    LzPage *m_page;
    QVBoxLayout *m_col;
    QWidget *m_content = nullptr;
    QWidget *m_offline = nullptr;
    QWidget *m_toolbar = nullptr;
    LzText *m_totalText = nullptr;
    LzText *m_validText = nullptr;
    LzText *m_handleText = nullptr;
    QWidget *m_busyBox = nullptr;
    LzText *m_busyText = nullptr;
    LzBtn *m_checkAll = nullptr;
    QWidget *m_chipsBox = nullptr;
    QList<LzChip *> m_chips;
    QStringList m_chipGroups; // the filters of m_chips, in order
    QWidget *m_noPlatforms = nullptr;
    QVBoxLayout *m_platformsCol = nullptr;
    std::unique_ptr<LzRowKeeper<PlatformInfo>> m_platformRows; // by platform key
    QString m_shownSignature;
    QPointer<QDialog> m_dialog; // the login dialog now open
};
