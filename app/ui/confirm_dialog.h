#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

struct ConfirmOptions
{
    QString title{};
    QString message{};
    QString confirm{}; // label of the confirming button
    bool danger = false;
};

// A yes/no dialog: true only when the confirming button was pressed.
QCoro::Task<bool> confirmDialog(QWidget *context, ConfirmOptions options);
