#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Opens address in the browser; when that fails (the address is then on the clipboard) and context is
// still shown, says so in an error notice.
QCoro::Task<> openLinkFrom(QWidget *context, QString address);
// Opens the web console signed in: asks the service for a single sign-on address and opens it.
QCoro::Task<> openConsoleFrom(QWidget *context);
