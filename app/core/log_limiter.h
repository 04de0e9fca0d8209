#pragma once

#include <QString>
#include <QTimer>

#include <chrono>

// Warnings that another program can cause at will, one kind per limiter: the first few are written, the
// rest are counted and told in one line a minute while they go on, so that no program grows the log
// without bound. After a quiet minute the next one is written again. Lives on a thread with an event loop.
class LogLimiter
{
public:
    // countLine is written with the number of lines left out as %1.
    LogLimiter(QString tag, QString countLine, std::chrono::milliseconds every = std::chrono::minutes(1));
    LogLimiter(const LogLimiter &) = delete;
    LogLimiter &operator=(const LogLimiter &) = delete;

    void w(const QString &message);
    // Takes effect with the next line written.
    void setEvery(std::chrono::milliseconds every) { m_every = every; }

    static constexpr int kFirst = 5;

private:
    void tick();

    QString m_tag;
    QString m_countLine;
    std::chrono::milliseconds m_every;
    QTimer m_timer;
    int m_written = 0; // since the last quiet minute
    int m_left = 0;    // not written since the last count
};
