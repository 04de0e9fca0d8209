#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// Asks the signed-in user whether the browser that made the ticket may sign in as them, and on yes confirms
// the ticket with the service. True only when the user agreed and the service accepted; never fails:
// every failure is shown to the user and answered with false. device names the asking side in the question.
QCoro::Task<bool> confirmWebTicket(QWidget *context, QString ticket, QString device = {});

// "网页端请求使用你的账号登录", the device in full-width parentheses when there is one, then "：".
QString webTicketQuestion(const QString &device);
// The first character of the name upper-cased; "?" for an empty name.
QString avatarLetter(const QString &username);

// The question's presentation: accepted by "确认登录", rejected by "取消" (and by closing it).
QDialog *buildWebTicketDialog(QWidget *parent, const QString &device, const QString &username);
// A floating notice at the bottom of the context's window; notices already shown stay.
void showFloatingNotice(QWidget *context, const QString &text, int ms = 4000);

// Reports a dialog's end exactly once: its result when it finishes, rejected when it is destroyed first.
class DialogAnswer : public QObject
{
    Q_OBJECT
public:
    explicit DialogAnswer(QDialog *dialog);

signals:
    void answered(int result);

private:
    bool m_done = false;
};
