/*
 * Limits one kind of warning. The first kFirst lines reach the log and later ones are only
 * counted. A single-shot timer writes the count each period, and after a period with nothing left
 * out it resets the count of written lines.
 */
#include "core/log_limiter.h"

#include "start/core/log.h"

LogLimiter::LogLimiter(QString tag, QString countLine, std::chrono::milliseconds every)
    : m_tag(std::move(tag)), m_countLine(std::move(countLine)), m_every(every)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void LogLimiter::w(const QString &message)
{
    if (m_written < kFirst) {
        ++m_written;
        Log::w(m_tag, message);
    } else {
        ++m_left;
    }
    if (!m_timer.isActive())
        m_timer.start(m_every);
}

void LogLimiter::tick()
{
    if (m_left == 0) {
        m_written = 0;
        return;
    }
    Log::w(m_tag, m_countLine.arg(m_left));
    m_left = 0;
    m_timer.start(m_every);
}
