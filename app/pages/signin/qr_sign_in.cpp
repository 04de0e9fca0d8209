/*
 * Runs the QR sign-in pane. start obtains a ticket, shows its code and starts a repeating timer
 * whose polls run until the ticket is confirmed, expires or the pane is left; a confirmed ticket
 * is granted and passed to Session. openTicket instead only awaits a confirm callback for a web
 * ticket. These coroutines share a generation counter, a settled flag and the current ticket: each
 * start or openTicket bumps the generation so replies from an earlier run are dropped, and settled
 * stops polling once an outcome exists. setState turns a state name into the visible page, veil
 * and buttons and emits stateChanged.
 */
#include "pages/signin/qr_sign_in.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/signin/login_parts.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_icon.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/qr_code_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The white veil over a scanned code.
class Veil : public QWidget
{
public:
    // The veil is placed by hand over the code view, on the same host, rather than through a
    // layout.
    explicit Veil(QWidget *parent) : QWidget(parent)
    {
        auto *col = new QVBoxLayout(this);
        col->addStretch(1);
        col->addWidget(new LzIcon(QStringLiteral("check_circle"), 46, QColor::fromRgba(Lz::kSuccess)), 0,
                       Qt::AlignHCenter);
        col->addSpacing(8);
        col->addWidget(new LzText(QStringLiteral("已扫描\n请在手机上确认"),
                                  {.size = 13.5, .weight = 600, .color = QColor::fromRgba(Lz::kText), .maxLines = 2,
                                   .lineHeight = 1.5, .align = Qt::AlignHCenter}));
        col->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // White at 94 % opacity mostly hides the code behind the confirmation text.
        QPainter p(this);
        QColor c(Qt::white);
        c.setAlphaF(0.94);
        p.fillRect(rect(), c);
    }
};

} // namespace

QrSignIn::QrSignIn(int pollMs, Clock now, std::function<void()> onMode, QWidget *parent)
    : QWidget(parent), m_now(std::move(now)), m_onMode(std::move(onMode)), m_pollTimer(new QTimer(this))
{
    using namespace LoginParts;
    m_pollTimer->setInterval(pollMs);
    // The timer repeats and each tick starts a new poll without waiting for the last one, so
    // replies may overlap; poll's generation and settled checks keep late ones harmless.
    connect(m_pollTimer, &QTimer::timeout, this, [this] { poll(); });

    QVBoxLayout *col = tightColumn(this);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *back =
        new LzTap(new LzIcon(QStringLiteral("arrow_back"), 22, QColor::fromRgba(Lz::kText)), [this] { leave(); });
    back->setToolTip(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setFixedSize(32, 32);
    head->addWidget(back);
    m_back = back;
    head->addWidget(
        new LzText(QStringLiteral("扫码登录"), {.size = 22, .weight = 700, .color = QColor::fromRgba(Lz::kText)}), 1);
    col->addLayout(head);
    col->addSpacing(10);

    m_msgLabel = new LzText(QString(), {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2,
                                        .align = Qt::AlignHCenter});
    col->addWidget(m_msgLabel);
    // The Notification role, together with the announce call in setState, lets screen readers
    // speak status changes.
    LzAccessible::setRole(m_msgLabel, QAccessible::Notification);
    col->addSpacing(16);
    col->addWidget(buildBody(), 0, Qt::AlignHCenter);
    col->addSpacing(20);

    // Only one of the two refresh buttons is visible at a time: setState shows the primary one for
    // "dead" and the outlined one for every other state.
    m_refreshPrimary = primaryButton(QStringLiteral("刷新二维码"), [this] { start(); });
    col->addWidget(m_refreshPrimary);
    m_refreshOutlined = new LzOutlineBtn(QStringLiteral("refresh"), QStringLiteral("刷新二维码"), [this] { start(); });
    col->addWidget(m_refreshOutlined);
    col->addSpacing(16);
    col->addWidget(new LzText(QStringLiteral("手机扫码后，在手机上点「确认登录」即可；\n也可以用客户端已登录的身份在网页上直接确认。"),
                              {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.6,
                               .align = Qt::AlignHCenter}));
}

QrSignIn::~QrSignIn()
{
    m_pollTimer->stop();
}

QWidget *QrSignIn::buildBody()
{
    using namespace LoginParts;
    auto *box = new LzCard(nullptr, {.padding = QMargins(18, 18, 18, 18), .flat = true});
    box->setFixedSize(232, 232);
    auto *host = new QWidget;
    // The insertion order of the four pages fixes the indices 0 to 3 that setState chooses from.
    m_body = new QStackedLayout(host);
    box->body()->addWidget(host);

    // 0: loading
    m_body->addWidget(centredColumn({new LzSpinnerView(26)}, 0));
    // 1: the code, with the veil over it once scanned
    auto *codeHost = new QWidget;
    // The host has the code's exact size so the veil's geometry covers the code view exactly.
    codeHost->setFixedSize(kQrSide, kQrSide);
    m_view = new QrCodeView(kQrSide, codeHost);
    m_veil = new Veil(codeHost);
    m_veil->setGeometry(0, 0, kQrSide, kQrSide);
    m_veil->hide();
    m_body->addWidget(centredColumn({codeHost}, 0));
    // 2: confirmed
    m_body->addWidget(centredColumn({new LzIcon(QStringLiteral("check_circle"), 64, QColor::fromRgba(Lz::kSuccess)),
                                     new LzText(QStringLiteral("已确认，正在登录"),
                                                {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)})},
                                    10));
    // 3: no longer valid
    m_body->addWidget(centredColumn(
        {new LzIcon(QStringLiteral("qr_code_2"), 64, QColor::fromRgba(Lz::kScrollThumb)),
         new LzText(QStringLiteral("二维码已失效"), {.size = 13.5, .color = QColor::fromRgba(Lz::kMutedText)})},
        8));
    return box;
}

AuthApi QrSignIn::api() const
{
    return AuthApi(Session::I().origin());
}

void QrSignIn::setState(const QString &state, const QString &message)
{
    m_state = state;
    m_message = message;
    // Compared before setText, so an unchanged message is not announced again.
    const bool told = m_msgLabel->text() != message;
    m_msgLabel->setText(message);
    const bool showCode = state == QLatin1String("ready") || state == QLatin1String("scanned");
    // Page 3 is the fallback: "ready" or "scanned" with a ticket gives page 1, while "dead", an
    // unknown state, or "ready" without a ticket all give page 3.
    int page = 3;
    if (state == QLatin1String("loading"))
        page = 0;
    else if (state == QLatin1String("done"))
        page = 2;
    else if (showCode && m_ticket)
        page = 1;
    m_body->setCurrentIndex(page);
    m_veil->setVisible(state == QLatin1String("scanned"));
    const bool dead = state == QLatin1String("dead");
    m_refreshPrimary->setVisible(dead);
    m_refreshOutlined->setVisible(!dead);
    if (told)
        LzAccessible::announce(m_msgLabel);
    emit stateChanged(state);
}

void QrSignIn::leave()
{
    m_pollTimer->stop();
    // Leaving does not bump the generation, so a pending create still fills in the code; m_active
    // keeps it from starting the timer.
    m_active = false;
    m_onMode();
}

QCoro::Task<> QrSignIn::start()
{
    using namespace LoginParts;
    m_pollTimer->stop();
    m_active = true;
    // Bumping the generation voids any create, poll or confirm still awaited from an earlier run.
    const int gen = ++m_gen;
    // Cleared so polls of the new ticket are accepted.
    m_settled = false;
    m_ticket.reset();
    m_expiry.reset();
    setState(QStringLiteral("loading"), QStringLiteral("正在生成二维码…"));
    m_onMode();
    QPointer<QrSignIn> self(this);
    // The API is copied before the await, so the whole request uses the origin current at start.
    const AuthApi auth = api();
    try {
        const Ticket t = co_await auth.create();
        if (!self || gen != self->m_gen)
            co_return;
        self->m_ticket = t;
        self->m_view->setText(t.qr);
        // The expiry follows the injected clock: with expireIn 120 it is two minutes after the
        // reply arrived.
        self->m_expiry = self->m_now().addSecs(t.expireIn);
        self->setState(QStringLiteral("ready"), QStringLiteral("打开手机相机扫一扫，在手机上点「确认登录」"));
        // A code that arrives after the back arrow is abandoned with the pane.
        if (self->m_active)
            self->m_pollTimer->start();
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("二维码生成失败：") + LoginParts::failureText(e));
        // A failure is shown only if no newer start or openTicket has begun; settling it stops any
        // stray poll.
        if (self && gen == self->m_gen) {
            self->m_settled = true;
            self->setState(QStringLiteral("dead"), QStringLiteral("生成失败：") + LoginParts::failureText(e));
        }
    }
}

QCoro::Task<> QrSignIn::poll()
{
    using namespace LoginParts;
    // Nothing is polled before a ticket exists, or once an outcome is reached; openTicket sets
    // settled for this reason.
    if (!m_ticket || m_settled)
        co_return;
    // Expiry is checked locally before any request: with expireIn 120, a tick 121 s later marks
    // the code dead without contacting the server.
    if (m_expiry && m_now() > *m_expiry) {
        m_pollTimer->stop();
        m_settled = true;
        setState(QStringLiteral("dead"), QStringLiteral("二维码已过期，点下方「刷新二维码」"));
        co_return;
    }
    // The generation and ticket id are captured before the await, so the reply is compared against
    // the run that sent it.
    const int gen = m_gen;
    const QString id = m_ticket->ticket;
    QPointer<QrSignIn> self(this);
    const AuthApi auth = api();
    try {
        const PollResult r = co_await auth.poll(id);
        // Answers for a ticket that is no longer current, or after this one ended, change nothing.
        if (!self || gen != self->m_gen || self->m_settled)
            co_return;
        if (r.confirmed()) {
            self->m_pollTimer->stop();
            self->m_settled = true; // the ticket is granted once
            self->setState(QStringLiteral("done"), QStringLiteral("已确认：%1，正在登录…").arg(r.username));
            // No member is touched after this point, so the pane may be destroyed while the grant
            // and sign-in finish; if either throws, the catch leaves the pane on "done" with
            // polling stopped.
            const LoginResult login = co_await auth.grant(id);
            Log::i(kTag, QStringLiteral("扫码登录成功 user=") + login.user.username);
            co_await Session::I().signIn(login.token, login.user);
        } else if (r.status == QLatin1String("scanned")) {
            self->setState(QStringLiteral("scanned"), QStringLiteral("已扫描，请在手机上确认"));
        } else if (r.expired()) {
            self->m_pollTimer->stop();
            self->m_settled = true;
            self->setState(QStringLiteral("dead"), QStringLiteral("二维码已过期，点下方刷新"));
        }
    } catch (const std::exception &) {
        // A failed poll or grant is silent; the pane keeps its state.
    }
}

QCoro::Task<> QrSignIn::openTicket(QWidget *context, QString ticket, Confirm confirm)
{
    m_pollTimer->stop();
    m_active = true;
    const int gen = ++m_gen;
    // Settled with no ticket, so any timer tick or in-flight poll does nothing during the
    // confirmation.
    m_settled = true;
    m_ticket.reset();
    setState(QStringLiteral("loading"), QStringLiteral("正在确认…"));
    m_onMode();
    QPointer<QrSignIn> self(this);
    // The callback decides the outcome; only its boolean result is used, and only if this is still
    // the current run.
    const bool ok = co_await confirm(context, std::move(ticket));
    if (!self || gen != self->m_gen)
        co_return;
    if (ok)
        self->setState(QStringLiteral("done"), QStringLiteral("已确认，网页将自动登录"));
    else
        self->setState(QStringLiteral("dead"), QStringLiteral("未确认"));
}
