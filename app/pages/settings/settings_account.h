#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

// The settings section "账号": the signed-in user and the local sign-out.
class SettingsAccount : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsAccount(QWidget *parent = nullptr);

    // Asks, then forgets the session on this computer and drops the engine client. The service is
    // not told.
    QCoro::Task<> signOut();

    // The grey line under the name: e-mail (or "未绑定邮箱") and the balance.
    QString detailLine() const;

private:
    class LzText *m_detail;
};
