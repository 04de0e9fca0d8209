/*
 * Wraps Qt's event dispatch so that an exception thrown from a handler is caught and described by
 * the receiver's class, its object name and the event type. The description goes to the reporter
 * set by setReporter, or to standard error when there is none.
 */
#include "host_app.h"

#include <QEvent>
#include <QMetaEnum>
#include <cstdio>
#include <exception>

HostApp::HostApp(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QString what = QStringLiteral("unknown exception");
        try {
            // Rethrown inside the handler only to get the message of a std::exception.
            throw;
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
        const QString where = QStringLiteral("%1(%2) event %3")
                                  .arg(QString::fromLatin1(receiver ? receiver->metaObject()->className() : "null"),
                                       receiver ? receiver->objectName() : QString())
                                  .arg(event ? int(event->type()) : -1);
        if (m_reporter)
            m_reporter(what.toUtf8().constData(), where.toUtf8().constData());
        else
            std::fprintf(stderr, "%s\n  at %s\n", what.toUtf8().constData(), where.toUtf8().constData());
        // The event counts as not handled, and the event loop goes on.
        return false;
    }
}
