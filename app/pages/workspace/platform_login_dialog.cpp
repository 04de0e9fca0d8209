/*
 * Widgets for logging a platform account in by QR code. AccountNameField asks for the account's
 * code name, checks it against a fixed pattern, warns when it matches an existing account and
 * finishes its dialog with the name. QrLoginView then polls the engine on a timer, fetching the QR
 * image, the task log and the task status, each guarded by its own ReplyGate ticket that has to
 * admit the reply before it is applied, and finishes its dialog with a QrLoginResult once the task
 * ends or the wait limit is passed. PlatformBadge is the tinted letter badge both views show;
 * LoginHint is the coloured hint line under the name field.
 */
#include "pages/workspace/platform_login_dialog.h"

#include "core/api.h"
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "ui/lz_spinner_view.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// One set of timings shared by every QrLoginView; tests replace it through setTimingsForTest, and
// each view reads the poll interval once at construction and the wait limit at every poll.
QrLoginView::Timings g_qrLoginTimings;

// The white box of the QR image: a thin outline, the image inset by 7 once there is one.
class QrBox : public QWidget
{
public:
    // 232 is the 218 image plus an inset of 7 on each side.
    QrBox() { setFixedSize(232, 232); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(Lz::kLine), 1));
        p.setBrush(Qt::white);
        // The half-pixel inset puts the 1-pixel outline on whole pixels, with corners of radius
        // 12.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

// ---- badge and hint ----

PlatformBadge::PlatformBadge(const QString &text, QRgb color, int side, qreal tintOpacity, qreal textSize,
                             QWidget *parent)
    : QWidget(parent), m_text(text), m_color(QColor::fromRgba(color)), m_opacity(tintOpacity), m_textSize(textSize)
{
    // A square of the given side; the text also serves as the accessible name.
    setFixedSize(side, side);
    setAccessibleName(text);
}

void PlatformBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = m_color;
    // The background is the colour at the tint opacity (0.12 in both views) and the text is drawn
    // in the full colour.
    tint.setAlphaF(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    p.setPen(m_color);
    p.setFont(Lz::font(m_textSize, 700));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

LoginHint::LoginHint(QWidget *parent)
    : QWidget(parent), m_icon(new LzIcon(QStringLiteral("info_outline"), 14, QColor::fromRgba(Lz::kMutedText))),
      m_text(new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

// Icon and text take the same colour, so the level of the hint shows in both.
void LoginHint::set(const QString &text, QRgb color)
{
    m_text->setText(text);
    m_text->setColor(QColor::fromRgba(color));
    m_icon->setColor(QColor::fromRgba(color));
}

QString LoginHint::text() const { return m_text->text(); }
QColor LoginHint::color() const { return m_text->color(); }

// ---- name dialog ----

const QRegularExpression &AccountNameField::pattern()
{
    // Letters, digits, underscore, hyphen and the CJK ideograph range, 1 to 32 characters in all;
    // compiled once on first use.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_\\-\\x{4e00}-\\x{9fa5}]{1,32}$"));
    return ok;
}

// The input starts as "main", the same value name() falls back to when the field is blank.
AccountNameField::AccountNameField(PlatformInfo platform, QStringList existing, QWidget *parent)
    : QWidget(parent), m_platform(std::move(platform)), m_existing(std::move(existing)),
      m_input(lzInput(QStringLiteral("main"), {.text = QStringLiteral("main")})), m_hint(new LoginHint)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new PlatformBadge(m_platform.badge(), m_platform.color, 34, 0.12, 15));
    // The sentence comes from the platform's video and note flags: without video it is 这个号发图文,
    // with video and note both kinds, with video alone 这个号发视频.
    const QString sentence = !m_platform.video ? QStringLiteral("这个号发图文")
                             : m_platform.note ? QStringLiteral("这个号可以发视频，也可以发图文")
                                               : QStringLiteral("这个号发视频");
    top->addWidget(new LzText(sentence, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0}), 1);
    col->addLayout(top);

    col->addWidget(new LzField(QStringLiteral("账号代号"), m_input,
                               QStringLiteral("只能用中英文、数字、下划线、短横线，最多 32 字")));
    col->addWidget(m_hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto *cancel = new LzBtn(QStringLiteral("取消"), {}, {.kind = LzBtnKind::ghost, .small = true});
    // Cancel finishes the dialog with a null QVariant, which the caller can tell apart from a
    // name.
    cancel->setOnPressed([cancel] { LzDialog::finishFrom(cancel, QVariant()); });
    buttons->addWidget(cancel);
    m_start = new LzBtn(QStringLiteral("开始扫码"), {}, {.icon = QStringLiteral("qr_code_scanner"), .small = true});
    buttons->addWidget(m_start);
    col->addLayout(buttons);

    // Every edit reruns refresh(), so the hint and the start button's handler follow the text as
    // it is typed.
    connect(m_input, &LzInput::textChanged, this, [this] { refresh(); });
    refresh();
}

QString AccountNameField::name() const
{
    const QString trimmed = m_input->text().trimmed();
    // Blank or whitespace-only input is taken as "main", so an empty field passes the pattern.
    return trimmed.isEmpty() ? QStringLiteral("main") : trimmed;
}

bool AccountNameField::valid() const { return pattern().match(name()).hasMatch(); }
// An exact, case-sensitive match against the names passed in.
bool AccountNameField::duplicate() const { return m_existing.contains(name()); }

void AccountNameField::refresh()
{
    // An invalid name shows only the error; a duplicate gets a warning but is still allowed, as
    // continuing overwrites that account's login.
    if (!valid())
        m_hint->set(QStringLiteral("代号里有不能用的字符，换成「主号」「main_2」这种"), 0xFFF04438);
    else if (duplicate())
        m_hint->set(QStringLiteral("已经有叫 ") + name() + QStringLiteral(" 的号了，继续会覆盖它的登录态"), 0xFFF79009);
    else
        m_hint->set(QStringLiteral("登录态只存在这台电脑上，换台机器要重新扫码"), 0xFF9AA1B2);
    // Only a valid name gives 开始扫码 a handler that finishes with the name; otherwise its handler is
    // cleared.
    if (valid())
        m_start->setOnPressed([this] { LzDialog::finishFrom(this, name()); });
    else
        m_start->setOnPressed({});
}

// ---- QR dialog ----

const QrLoginView::Timings &QrLoginView::timings() { return g_qrLoginTimings; }
// Applies to the poll interval of views built afterwards, and to the wait limit at the next poll
// of any view.
void QrLoginView::setTimingsForTest(Timings timings) { g_qrLoginTimings = timings; }

// Starts with the 正在打开浏览器… message and the spinner showing; the image label stays hidden until a
// QR picture arrives, and polling waits for the first show.
QrLoginView::QrLoginView(QString platform, QString platformName, QRgb platformColor, QString account, QString taskId,
                         QWidget *parent)
    : QWidget(parent), m_platform(std::move(platform)), m_platformName(std::move(platformName)),
      m_platformColor(platformColor), m_account(std::move(account)), m_taskId(std::move(taskId)),
      m_message(QStringLiteral("正在打开浏览器…")), m_image(new QLabel), m_waiting(new QWidget),
      m_spinner(new LzSpinnerView(LzSpinnerLook::ring(22, QColor::fromRgba(Lz::kBrand)))),
      m_stage(new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0,
                                     .lineHeight = 1.5, .align = Qt::AlignHCenter})),
      m_messageText(new LzText(QString(), {.size = 13, .maxLines = 3, .lineHeight = 1.4, .align = Qt::AlignHCenter}))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    // The platform name's first character, ? when the name is empty.
    auto *badge = new PlatformBadge(m_platformName.isEmpty() ? QStringLiteral("?") : m_platformName.left(1),
                                    m_platformColor, 30, 0.12, 14);
    head->addWidget(badge);
    head->addStretch(1);
    head->addWidget(new LzTag(QStringLiteral("账号 ") + m_account, LzTagTone::gray));
    col->addLayout(head);

    auto *box = new QrBox;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(7, 7, 7, 7);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFixedSize(218, 218);
    m_image->hide();
    boxLayout->addWidget(m_image, 0, Qt::AlignCenter);
    auto *wait = new QVBoxLayout(m_waiting);
    wait->setContentsMargins(10, 0, 10, 0);
    wait->setSpacing(12);
    wait->addStretch(1);
    wait->addWidget(m_spinner, 0, Qt::AlignHCenter);
    wait->addWidget(m_stage);
    wait->addStretch(1);
    boxLayout->addWidget(m_waiting);
    col->addWidget(box, 0, Qt::AlignHCenter);

    col->addWidget(m_messageText);
    auto *cancel = new LzBtn(QStringLiteral("取消"), {}, {.kind = LzBtnKind::ghost, .small = true, .block = true});
    // stop() runs first so the closing flag is set and no later poll reply can call finish()
    // again.
    cancel->setOnPressed([this] {
        stop();
        LzDialog::finishFrom(this, QVariant());
    });
    col->addWidget(cancel);

    m_timer.setInterval(g_qrLoginTimings.poll);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Each tick adds kTickSeconds before polling, so the waited time is counted in ticks, not
        // read from a clock.
        m_waited += kTickSeconds;
        refresh();
        poll();
    });
    refresh();
}

QrLoginView::~QrLoginView() { m_closing = true; }

QString QrLoginView::badgeText() const
{
    return m_platformName.isEmpty() ? QStringLiteral("?") : m_platformName.left(1);
}

void QrLoginView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show starts polling; later shows change nothing.
    if (m_started)
        return;
    m_started = true;
    // The first poll runs at once instead of after one interval; the timer starts only if that
    // poll did not already close the view, as it does when the wait limit is zero.
    poll();
    if (!m_closing)
        m_timer.start();
}

void QrLoginView::stop()
{
    m_closing = true;
    m_timer.stop();
}

void QrLoginView::finish(bool succeeded, const QString &message)
{
    // Makes finishing happen once: a reply that comes after cancel or after a previous finish is
    // ignored.
    if (m_closing)
        return;
    stop();
    LzDialog::finishFrom(this, QVariant::fromValue(QrLoginResult{succeeded, message}));
}

QString QrLoginView::stageText() const
{
    // Success wins; otherwise the stage is read from phrases in the joined task log, the ready-QR
    // phrases checked before the browser phrase, with the status message or a generic start text
    // as the fallback.
    if (m_status.succeeded())
        return QStringLiteral("登录成功");
    const QString log = m_lines.join(u'\n');
    if (log.contains(QStringLiteral("二维码已经准备好")) || log.contains(QStringLiteral("请扫码")))
        return QStringLiteral("二维码已生成，正在取图…（约几秒）");
    if (log.contains(QStringLiteral("打开浏览器")))
        return QStringLiteral("正在打开浏览器并加载登录页…\n首次启动约 20~40 秒，请稍等");
    return m_message.isEmpty() ? QStringLiteral("正在启动登录流程…") : m_message;
}

// Empty once an image has arrived, since the box then shows the picture instead of the stage.
QString QrLoginView::boxText() const { return m_qr ? QString() : m_stage->text(); }
QString QrLoginView::messageLine() const { return m_messageText->text(); }
QColor QrLoginView::messageColor() const { return m_messageText->color(); }

void QrLoginView::refresh()
{
    if (m_qr) {
        QPixmap pix;
        // Bytes that do not decode give an empty pixmap; a good picture is scaled to the 218 label
        // keeping its aspect ratio, and once shown the waiting view is not brought back.
        pix.loadFromData(*m_qr);
        m_image->setPixmap(pix.isNull() ? QPixmap()
                                        : pix.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_image->show();
        m_waiting->hide();
    } else {
        // Rewritten on every refresh while there is no code, so the waited seconds count up under
        // the stage.
        m_stage->setText(stageText() + QStringLiteral("\n已等待 ") + QString::number(m_waited) + QStringLiteral(" 秒"));
    }
    m_messageText->setText(m_message.isEmpty() ? QStringLiteral("用平台 App 扫码，完成后自动关闭") : m_message);
    // The message takes the success colour only once the task status reports success.
    m_messageText->setColor(QColor::fromRgba(m_status.succeeded() ? Lz::kSuccess : Lz::kSecondaryText));
    // A new stage is said (the focus stays on 取消), not the seconds counted under it; once the code
    // shows, the line under it is the stage.
    const QString stage = m_qr ? m_messageText->text() : stageText();
    if (stage != m_toldStage) {
        m_toldStage = stage;
        LzAccessible::notify(this, stage);
    }
}

QCoro::Task<> QrLoginView::poll()
{
    // A QPointer, so each step after a co_await can check whether the view was destroyed while
    // waiting.
    QPointer<QrLoginView> self(this);
    // Counts polls; used below to fetch the image again every third poll once one is shown.
    ++m_ticks;
    // The limit is compared with the summed tick seconds before any request, and ends the login as
    // failed with a timeout message.
    if (m_waited >= g_qrLoginTimings.limit.count()) {
        finish(false, QStringLiteral("等了 5 分钟还没完成登录，浏览器窗口可能被关掉了"));
        co_return;
    }
    const std::optional<Api> client = GatewayState::I().api();
    // With no engine API this poll does nothing and a later tick tries again; once closing, it
    // stops.
    if (!client || m_closing)
        co_return;
    const EngineApi engine(*client);
    // Copied before the first co_await, so the later requests do not read members of a view that
    // may be gone.
    const QString platform = m_platform;
    const QString account = m_account;
    const QString taskId = m_taskId;

    // The image is fetched on every poll until one is shown, then only when the poll count is a
    // multiple of 3.
    if (!m_qr || m_ticks % 3 == 0) {
        // Each of the three requests takes its own ticket from its own gate; a reply is applied
        // only when the ticket admits it and the view is not closing.
        const ReplyGate::Ticket ticket = m_images.start(this);
        try {
            QByteArray image = co_await engine.qrImage(platform, account);
            // Bytes that are no picture (a "not ready" text) count as a failed request.
            const bool picture = !QImage::fromData(image).isNull();
            if (picture && ticket.admit() && !self->m_closing) {
                self->m_qr = std::move(image);
                self->refresh();
            }
        } catch (const std::exception &) {
            // The image shown so far stays.
        }
        // Checked after each await: if the view was destroyed or closed in the meantime, the poll
        // ends before the next request.
        if (!self || self->m_closing)
            co_return;
    }

    {
        const ReplyGate::Ticket ticket = m_logs.start(this);
        try {
            const TaskLog log = co_await engine.taskLog(taskId);
            // An empty log keeps the lines seen before.
            if (!log.lines.isEmpty() && ticket.admit() && !self->m_closing)
                self->m_lines = log.lines;
        } catch (const std::exception &) {
        }
        if (!self || self->m_closing)
            co_return;
    }

    // A failed status request is swallowed like the others; the next tick asks again.
    const ReplyGate::Ticket ticket = m_states.start(this);
    try {
        const TaskStatus state = co_await engine.task(taskId);
        // A reply without a status tells nothing: the dialog keeps waiting.
        if (state.status.kind() == TaskState::Kind::missing || !ticket.admit() || self->m_closing)
            co_return;
        // Status and message are shown before finishing, so the final state and its colour are on
        // screen as the dialog closes.
        self->m_status = state.status;
        self->m_message = state.message;
        self->refresh();
        // Only an ended status closes the dialog, carrying its success flag and the service's
        // message.
        if (state.status.ended())
            self->finish(state.status.succeeded(), state.message);
    } catch (const std::exception &) {
    }
}
