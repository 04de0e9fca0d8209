#pragma once

#include "ui/lz_dialog.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Asks the signed-in user whether the browser that made the ticket may sign in as them, and on yes confirms
// the ticket with the service. True only when the user agreed and the service accepted; never fails:
// every failure is shown to the user and answered with false. device names the asking side in the question.
QCoro::Task<bool> confirmWebTicket(QWidget *context, QString ticket, QString device = {});

// "网页端请求使用你的账号登录", the device in full-width parentheses when there is one, then "：".
QString webTicketQuestion(const QString &device);

// The question as a kit dialog: "确认登录" closes it with true, "取消" with false; a click beside it does nothing.
LzDialogSpec webTicketDialogSpec(const QString &device, const QString &username);
// A floating notice at the bottom of the context's window for ms; notices already shown stay, the new one
// goes above them.
void showFloatingNotice(QWidget *context, const QString &text, int ms = 4000);
