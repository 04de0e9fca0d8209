#pragma once

#include "core/auth_api.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LzBanner;
class LzBtn;
class LzInput;
class LzSeg;
class QAbstractButton;
class LzCheckBox;
class QrCodeView;
class QrSignIn;
class QScrollArea;
class QTimer;

// The sign-in screen: account and password or a one-time code, registration, and QR sign-in.
// It never navigates: a successful sign-in goes to Session, and the root swaps the screen.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    // Timer intervals and the clock of the QR expiry; tests shorten and move them.
    struct Timings
    {
        int tickMs = 1000; // code countdowns
        int pollMs = 1600; // QR ticket polls
        std::function<QDateTime()> now{};
    };
    static void setTimings(Timings timings);
    static Timings timings();

    // Asks whether a browser may sign in with a handed-in web ticket; the web confirmation by default.
    using TicketConfirm = std::function<QCoro::Task<bool>(QWidget *context, QString ticket)>;
    static void setTicketConfirm(TicketConfirm confirm);

    static constexpr int kWideWidth = 980;
    static constexpr int kCardMaxWidth = 430;
    static constexpr int kCodeSeconds = 60;
    static constexpr int kRegisterLimitMs = 25000;

    explicit LoginPage(std::optional<QString> ticket, QWidget *parent = nullptr);
    ~LoginPage() override;

    std::optional<QString> ticket() const { return m_ticket; }
    // A web sign-in ticket found after the screen was made; handled only when it arrives before the
    // first frame.
    void setTicket(const QString &ticket);

    enum class Pane { login, registration, qr };
    Pane pane() const;
    int tab() const { return m_tab; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    bool agreed() const { return m_agreed; }
    bool obscured() const { return m_obscure; }
    int codeLeft() const { return m_codeLeft; }
    int regCodeLeft() const { return m_regCodeLeft; }
    QString qrState() const;
    QString qrMessage() const;
    bool wide() const; // the brand pane is shown beside the card
    QWidget *card() const { return m_card; }
    QrCodeView *qrView() const;

    // The registration form, in the standard form encoding; "invite" only when it is not empty.
    static QByteArray registrationBody(const QString &username, const QString &password, const QString &email,
                                       const QString &code, const QString &invite);
    static bool isEmail(const QString &text);

signals:
    void qrStateChanged(const QString &state);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildLoginPane();
    QWidget *buildRegisterPane();
    LzInput *field(QWidget *pane, const QString &label, const QString &hint, const QString &icon,
                   QWidget *tail = nullptr, bool digits = false);

    QCoro::Task<> doLogin();
    QCoro::Task<> doRegister();
    QCoro::Task<> sendCode(bool reg);
    void startQr();
    QCoro::Task<> openTicket(QString ticket);
    void countdown(bool reg);
    void tick();
    void submit();
    void setTab(int tab);
    void setErr(const QString &text);
    void setBusy(bool busy);
    void setRegistering(bool registering);
    void showPane();
    // The first input of the pane shown, when the screen is on screen.
    void focusFirstInput();
    void refreshCodeButtons();
    void toast(const QString &text);
    AuthApi api() const;
    QDateTime now() const;

    std::optional<QString> m_ticket;
    bool m_firstShown = false;

    int m_tab = 0;
    bool m_busy = false;
    bool m_obscure = true;
    QString m_error;
    bool m_registering = false;
    bool m_agreed = true;
    int m_codeLeft = 0;
    int m_regCodeLeft = 0;
    QTimer *m_codeTimer;

    QWidget *m_brand;
    QScrollArea *m_scroll;
    QWidget *m_card;
    QWidget *m_loginPane;
    QWidget *m_registerPane;
    QrSignIn *m_qr;
    QWidget *m_qrBtn = nullptr;
    bool m_qrShown = false;

    LzSeg *m_seg;
    QWidget *m_passwordTab;
    QWidget *m_codeTab;
    LzInput *m_account;
    LzInput *m_password;
    LzInput *m_target;
    LzInput *m_code;
    QWidget *m_eye;
    QAbstractButton *m_codeBtn;
    LzBanner *m_loginError;
    LzBtn *m_loginBtn;
    LzCheckBox *m_agree;

    LzInput *m_regName;
    LzInput *m_regEmail;
    LzInput *m_regCode;
    LzInput *m_regPassword;
    LzInput *m_invite;
    QAbstractButton *m_regCodeBtn;
    LzBanner *m_regError;
    LzBtn *m_regBtn;
};
