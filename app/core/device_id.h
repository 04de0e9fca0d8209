#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>

// This computer's stable identifier, kept in the preferences store under "lanzo.device.id" and
// held in the process after its first use.
class DeviceId
{
public:
    static QCoro::Task<QString> get();

    // "pc-", the time in microseconds since the epoch in hexadecimal, then a random part of at least
    // six hexadecimal digits mixed with the time's microseconds within its millisecond.
    static QString make(std::chrono::microseconds sinceEpoch, quint32 random);

    static constexpr const char *kKey = "lanzo.device.id";
    static constexpr int kMinLength = 8;

    // Forgets the identifier held in the process (tests).
    static void resetForTest();
};
