#pragma once

#include "core/auth_api.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LzBtn;
class LzText;
class QAbstractButton;
class QrCodeView;
class QStackedLayout;
class QTimer;

// The QR pane of the sign-in screen: a ticket shown as a code and polled until a phone confirms it,
// or a browser's ticket confirmed here. States: "loading", "ready", "scanned", "done", "dead".
class QrSignIn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kQrSide = 196;

    using Confirm = std::function<QCoro::Task<bool>(QWidget *context, QString ticket)>;
    using Clock = std::function<QDateTime()>;

    // onMode: the pane was entered or left.
    QrSignIn(int pollMs, Clock now, std::function<void()> onMode, QWidget *parent = nullptr);
    ~QrSignIn() override;

    // Whether the screen shows this pane.
    bool active() const { return m_active; }
    QString state() const { return m_state; }
    QString message() const { return m_message; }
    QrCodeView *view() const { return m_view; }
    QWidget *backButton() const { return m_back; }

    // Enters the pane with a new ticket.
    QCoro::Task<> start();
    // Enters the pane and asks confirm (with context) whether a browser's ticket may sign in.
    QCoro::Task<> openTicket(QWidget *context, QString ticket, Confirm confirm);
    // The back arrow: polls no more and leaves the pane.
    void leave();

signals:
    void stateChanged(const QString &state);

private:
    QWidget *buildBody();
    QCoro::Task<> poll();
    void setState(const QString &state, const QString &message);
    AuthApi api() const;

    Clock m_now;
    std::function<void()> m_onMode;
    bool m_active = false;
    std::optional<Ticket> m_ticket;
    QString m_message;
    QString m_state = QStringLiteral("loading");
    QTimer *m_pollTimer;
    std::optional<QDateTime> m_expiry;
    int m_gen = 0;          // a new ticket makes answers for the old one stale
    bool m_settled = false; // the current ticket is confirmed or dead: later answers change nothing

    QWidget *m_back;
    LzText *m_msgLabel;
    QStackedLayout *m_body;
    QrCodeView *m_view;
    QWidget *m_veil;
    LzBtn *m_refreshPrimary;
    QAbstractButton *m_refreshOutlined;
};
