#pragma once

#include "ui/lz_btn.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QScrollArea;
class LzText;

struct LzDialogSpec
{
    QString title{};
    QString subtitle{};
    QWidget *child = nullptr;
    QList<QWidget *> actions{}; // right-aligned row under a divider; none for no row
    int width = 420;
    QString titleIcon{};         // Material icon before the title, in the brand colour; empty for none
    bool closeOnBackdrop = true; // false: a click beside the dialog does nothing
    bool bare = false; // only the child, on a transparent frame: no head, close button, actions or insets
    QColor backdrop{}; // kBackdrop unless given
    bool closeButton = true; // false: no close button in the head (Escape and the backdrop still close it)
};

// Outlives the dialog: what it was closed with, and a signal that always comes once.
class LzDialogOutcome : public QObject
{
    Q_OBJECT
public:
    QVariant value; // invalid: closed without a value
    bool dialogGone = false;
    bool closed = false;
    void close();

signals:
    void done();
};

// The kit's modal dialog over a dimmed backdrop. It never picks a result itself: actions and the
// body close it with a value (finishFrom); the close button, a backdrop click (unless the description
// turns that off) and Escape close it with none, except while it is held. The box grows and shrinks
// with its body. Tab goes round the dialog's own controls; it opens with the focus on the body's first
// input (else its first control, else the first action) and gives the focus back to where it was when
// it closes. A control of the body that takes the focus is scrolled into view.
class LzDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr QRgb kBackdrop = 0x73111420;
    // The toolkit's default dimming, for dialogs that bring their own frame.
    static constexpr QRgb kDefaultBackdrop = 0x8A000000;
    static constexpr int kEdge = 24;
    static constexpr int kMaxHeight = 640;

    LzDialog(QWidget *context, LzDialogSpec desc);
    ~LzDialog() override;

    // The dialog that holds inside, or null.
    static LzDialog *of(QWidget *inside);
    // Closes the dialog that holds inside with value.
    static void finishFrom(QWidget *inside, const QVariant &value);
    // A button that closes its dialog with value.
    static LzBtn *action(const QString &label, const QVariant &value, LzBtnOptions options = {});

    void finishWith(const QVariant &value);
    // While held (its form saves), the close button, a backdrop click, Escape and a close request
    // leave the dialog open; finishWith still closes it.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }
    void reject() override;
    // Scrolls the body to the parts, in order, so that the last is in view and the ones before it as
    // far as they fit with it (a field, then its refusal). What changed in the body is laid out first.
    void reveal(const QList<QWidget *> &parts);
    std::shared_ptr<LzDialogOutcome> outcome() const { return m_outcome; }

    QWidget *frame() const { return m_frame; }
    QWidget *closeButton() const { return m_close; } // null when bare or without one
    QColor backdrop() const;
    QWidget *divider() const { return m_divider; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildHead();
    // The body's first input, else its first control, else the first action; null when none.
    QWidget *firstFocus() const;
    void cover();
    void placeFrame();

    LzDialogSpec m_desc;
    QPointer<QWidget> m_window;
    QWidget *m_frame;
    QWidget *m_head;
    QWidget *m_close = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_divider = nullptr;
    QWidget *m_actionsRow = nullptr;
    std::shared_ptr<LzDialogOutcome> m_outcome = std::make_shared<LzDialogOutcome>();
    QPointer<QWidget> m_focusBefore;
    bool m_held = false;
};

// Opens the dialog and answers the value it was closed with, or none.
template <class T>
QCoro::Task<std::optional<T>> showLzDialog(QWidget *context, LzDialogSpec desc)
{
    auto *dialog = new LzDialog(context, std::move(desc));
    const std::shared_ptr<LzDialogOutcome> outcome = dialog->outcome();
    dialog->open();
    if (!outcome->closed)
        co_await qCoro(outcome.get(), &LzDialogOutcome::done);
    if (!outcome->dialogGone)
        dialog->deleteLater();
    if (!outcome->value.isValid() || !outcome->value.template canConvert<T>())
        co_return std::nullopt;
    co_return outcome->value.template value<T>();
}
