#pragma once

#include "start_export.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Seals and unseals small bytes with the current user's own protection (Secret Service key, DPAPI).
class LANZO_START_EXPORT SealBackend
{
public:
    virtual ~SealBackend() = default;
    // The prefix that marks a value sealed by this backend.
    virtual QString prefix() const = 0;
    // std::nullopt when no protection is available right now.
    virtual QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> unseal(QByteArray sealed) = 0;
};

// Sealed text form of a stored secret: a recognisable prefix plus base64.
class LANZO_START_EXPORT Seal
{
public:
    // A stored value that any backend of this program would have written.
    static bool isSealed(const QString &stored);

    // std::nullopt when nothing can seal on this machine: the caller must not store the secret.
    static QCoro::Task<std::optional<QString>> seal(QString plain);
    // std::nullopt when the value is not sealed or cannot be unsealed here.
    static QCoro::Task<std::optional<QString>> unseal(QString stored);

    // Replaces the platform backend (tests); nullptr restores the platform's own.
    static void setBackend(std::unique_ptr<SealBackend> backend);

private:
    static SealBackend &backend();
};

LANZO_START_EXPORT std::unique_ptr<SealBackend> makePlatformSealBackend();
