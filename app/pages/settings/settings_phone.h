#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class LzBtn;
class LzChip;
class QLabel;
class LzText;
class QHBoxLayout;

// The settings section "连接手机": this computer's private addresses, the engine's network token
// and the pairing string for the phone app.
class SettingsPhone : public QWidget
{
    Q_OBJECT
public:
    // setToken puts a token into the engine section's token input.
    explicit SettingsPhone(std::function<void(const QString &)> setToken, QWidget *parent = nullptr);

    QStringList lanAddresses() const { return m_lanAddresses; }
    QString lanAddress() const { return m_lanAddress; }
    QString lanToken() const { return m_lanToken; }
    QString pairString() const;
    // The engine's port as the pairing string names it.
    static int port();
    QList<LzChip *> chips() const;
    bool warningShown() const;
    bool noAddressShown() const;

    // Finds the addresses and reads the token.
    void loadLan();
    void chooseAddress(const QString &address);
    void copyPairString();
    // Stores the token as the client's own engine token and says whether the engine answers.
    QCoro::Task<> adoptToken();
    // Refreshes the engine and says how it went.
    QCoro::Task<> retest();

private:
    void sync();

    std::function<void(const QString &)> m_setToken;
    QStringList m_lanAddresses;
    QString m_lanAddress;
    QString m_lanToken;
    bool m_lanLoading = false;

    LzBtn *m_refresh;
    QWidget *m_warning;
    QWidget *m_addressRow;
    QHBoxLayout *m_chipRow;
    QWidget *m_noAddress;
    QLabel *m_pair;
    LzBtn *m_adopt;
};
