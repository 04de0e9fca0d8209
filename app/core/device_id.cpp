/*
 * Produces a per-computer identifier once per process: the value held in memory, else the stored
 * one, else a freshly made one that is saved to the preferences.
 */
#include "core/device_id.h"

#include "start/core/log.h"
#include "start/core/prefs.h"

#include <QRandomGenerator>

#include <optional>

namespace {

std::optional<QString> &held()
{
    static std::optional<QString> id;
    return id;
}

} // namespace

QString DeviceId::make(std::chrono::microseconds sinceEpoch, quint32 random)
{
    const qint64 micros = sinceEpoch.count();
    // The microseconds within the millisecond (0 to 999) are XORed into the random part: micros
    // 5000123 gives 123 (0x7b), and random 0x10 becomes 0x6b, written "00006b", so the id is
    // "pc-4c4bbb00006b".
    const quint32 mixed = random ^ quint32(micros % 1000);
    return QStringLiteral("pc-") + QString::number(micros, 16) + QStringLiteral("%1").arg(mixed, 6, 16, QLatin1Char('0'));
}

QCoro::Task<QString> DeviceId::get()
{
    if (held())
        co_return *held();
    QString id = Prefs::text(QString::fromLatin1(kKey));
    // A stored value shorter than kMinLength, including none at all, is replaced.
    if (id.size() < kMinLength) {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        id = make(now, QRandomGenerator::global()->bounded(0x1000000u));
        try {
            Prefs::setValue(QString::fromLatin1(kKey), id);
        } catch (const PrefsError &e) {
            // The binding still works with it; a later start makes a new one.
            Log::w(QStringLiteral("device"), QString::fromUtf8(e.what()));
        }
    }
    held() = id;
    co_return id;
}

void DeviceId::resetForTest()
{
    held().reset();
}
