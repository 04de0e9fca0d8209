#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class LzBtn;

// The settings section "客户端": name, version with the update check, protocol, bridge, log folder.
class SettingsClient : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsClient(QWidget *parent = nullptr);

    bool checking() const { return m_checking; }
    LzBtn *checkButton() const { return m_check; }

    // Reads the release manifest; offers a newer release, else says the version is current.
    QCoro::Task<> checkUpdate();

private:
    void syncCheck();

    bool m_checking = false;
    LzBtn *m_check;
};
