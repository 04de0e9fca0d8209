#pragma once

#include <QApplication>

// The host's application object: an exception that escapes an event handler is reported, not fatal.
class HostApp : public QApplication
{
public:
    using Reporter = void (*)(const char *what, const char *where);

    HostApp(int &argc, char **argv);
    void setReporter(Reporter reporter) { m_reporter = reporter; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    Reporter m_reporter = nullptr;
};
