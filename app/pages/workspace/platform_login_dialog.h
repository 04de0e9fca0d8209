#pragma once

#include "core/engine_records.h"
#include "core/reply_gate.h"
#include "core/task_state.h"

#include <QByteArray>
#include <QMetaType>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class LzBtn;
class LzInput;
class LzTag;
class LzText;
class LzIcon;
class QLabel;
class LzSpinnerView;

// What the QR dialog gives back when the login task ends or the time runs out.
struct QrLoginResult
{
    bool succeeded = false;
    QString message;
};
Q_DECLARE_METATYPE(QrLoginResult)

// A platform's one-letter mark on a tinted rounded square in the platform's colour.
class PlatformBadge : public QWidget
{
    Q_OBJECT
public:
    PlatformBadge(const QString &text, QRgb color, int side, qreal tintOpacity, qreal textSize,
                  QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_color;
    qreal m_opacity;
    qreal m_textSize;
};

// One line of small text with an information icon before it, both in one colour.
class LoginHint : public QWidget
{
    Q_OBJECT
public:
    explicit LoginHint(QWidget *parent = nullptr);
    void set(const QString &text, QRgb color);
    QString text() const;
    QColor color() const;

private:
    LzIcon *m_icon;
    LzText *m_text;
};

// The body of the dialog that asks for the new account's name: the platform's badge, the name
// input, a hint and the buttons. It closes its dialog with the name, or with none on "取消".
class AccountNameField : public QWidget
{
    Q_OBJECT
public:
    AccountNameField(PlatformInfo platform, QStringList existing, QWidget *parent = nullptr);

    // 1 to 32 letters, digits, "_", "-" or CJK ideographs.
    static const QRegularExpression &pattern();
    QString name() const;
    bool valid() const;
    bool duplicate() const;

    LzInput *input() const { return m_input; }
    LoginHint *hint() const { return m_hint; }
    LzBtn *startButton() const { return m_start; }

private:
    void refresh();

    PlatformInfo m_platform;
    QStringList m_existing;
    LzInput *m_input;
    LoginHint *m_hint;
    LzBtn *m_start;
};

// The body of the QR dialog: polls the engine for the QR image, the task's log and its status until
// the task ends or the time limit passes, then closes its dialog once with a QrLoginResult.
class QrLoginView : public QWidget
{
    Q_OBJECT
public:
    QrLoginView(QString platform, QString platformName, QRgb platformColor, QString account, QString taskId,
                QWidget *parent = nullptr);
    ~QrLoginView() override;

    // Each poll counts kTickSeconds waited, however long it took; the dialog gives up at limit.
    struct Timings
    {
        std::chrono::milliseconds poll{2000};
        std::chrono::seconds limit{300};
    };
    static const Timings &timings();
    static void setTimingsForTest(Timings timings);
    static constexpr int kTickSeconds = 2;

    QCoro::Task<> poll();
    // Closes the dialog with the result, once; later calls do nothing.
    void finish(bool succeeded, const QString &message);
    // Ends the polling without a result (the dialog was closed).
    void stop();
    QString stageText() const;

    const TaskState &status() const { return m_status; }
    QString message() const { return m_message; }
    int ticks() const { return m_ticks; }
    int waited() const { return m_waited; }
    const QStringList &lines() const { return m_lines; }
    const std::optional<QByteArray> &qr() const { return m_qr; }
    bool closing() const { return m_closing; }
    bool polling() const { return m_timer.isActive(); }
    // What the box and the message line show.
    QString boxText() const;
    QString messageLine() const;
    QColor messageColor() const;
    QLabel *image() const { return m_image; }
    QString badgeText() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refresh();

    QString m_platform;
    QString m_platformName;
    QRgb m_platformColor;
    QString m_account;
    QString m_taskId;

    TaskState m_status{QStringLiteral("running")};
    QString m_message;
    int m_ticks = 0;
    int m_waited = 0;
    QStringList m_lines;
    std::optional<QByteArray> m_qr;
    QString m_toldStage;
    QTimer m_timer;

    bool m_started = false;
    bool m_closing = false;
    ReplyGate m_images{ReplyGate::Mode::inOrder};
    ReplyGate m_logs{ReplyGate::Mode::inOrder};
    ReplyGate m_states{ReplyGate::Mode::inOrder};
    QLabel *m_image;
    QWidget *m_waiting;
    LzSpinnerView *m_spinner;
    LzText *m_stage;
    LzText *m_messageText;
};
