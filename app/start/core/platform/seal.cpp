/*
 * Turns secrets into stored text and back through one process-wide backend. seal puts the
 * backend's prefix before the base64 of the backend's bytes; unseal checks that prefix, decodes
 * the rest and asks the same backend to open it. The backend is built on first use unless a test
 * has set one.
 */
#include "start/core/platform/seal.h"

namespace {

std::unique_ptr<SealBackend> g_backend;

const QString kLinuxPrefix = QStringLiteral("lzsb1:");
const QString kWindowsPrefix = QStringLiteral("lzdp1:");

} // namespace

bool Seal::isSealed(const QString &stored)
{
    // Recognises both platforms' prefixes, whichever backend runs here; these constants match the
    // prefixes the two backends return.
    return stored.startsWith(kLinuxPrefix) || stored.startsWith(kWindowsPrefix);
}

SealBackend &Seal::backend()
{
    if (!g_backend)
        g_backend = makePlatformSealBackend();
    return *g_backend;
}

void Seal::setBackend(std::unique_ptr<SealBackend> backend)
{
    // A nullptr makes the next backend() call build the platform backend again.
    g_backend = std::move(backend);
}

QCoro::Task<std::optional<QString>> Seal::seal(QString plain)
{
    SealBackend &b = backend();
    const QString prefix = b.prefix();
    const auto sealed = co_await b.seal(plain.toUtf8());
    if (!sealed)
        co_return std::nullopt;
    co_return prefix + QString::fromLatin1(sealed->toBase64());
}

QCoro::Task<std::optional<QString>> Seal::unseal(QString stored)
{
    SealBackend &b = backend();
    // A value under another backend's prefix is refused rather than opened, so a value sealed on
    // one platform does not unseal on the other.
    if (!stored.startsWith(b.prefix()))
        co_return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(b.prefix().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        co_return std::nullopt;
    const auto plain = co_await b.unseal(*decoded);
    if (!plain)
        co_return std::nullopt;
    co_return QString::fromUtf8(*plain);
}
