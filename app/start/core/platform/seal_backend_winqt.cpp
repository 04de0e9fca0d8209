// Windows adapter: values sealed with DPAPI for the current user (the calls are in dpapi_win).
#include "start/core/platform/seal.h"
#include "start/core/platform/dpapi_win.h"

namespace {

class DpapiBackend final : public SealBackend
{
public:
    // Must match the Windows prefix that Seal::isSealed recognises.
    QString prefix() const override { return QStringLiteral("lzdp1:"); }

    // The DPAPI calls run synchronously, so the task finishes at once; std::string carries the
    // bytes with their length, zero bytes included.
    QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) override
    {
        std::string out;
        if (!dpapi::protect(plain.toStdString(), out))
            co_return std::nullopt;
        co_return QByteArray::fromStdString(out);
    }

    QCoro::Task<std::optional<QByteArray>> unseal(QByteArray sealed) override
    {
        std::string out;
        if (!dpapi::unprotect(sealed.toStdString(), out))
            co_return std::nullopt;
        co_return QByteArray::fromStdString(out);
    }
};

} // namespace

// The Windows build's backend for Seal.
std::unique_ptr<SealBackend> makePlatformSealBackend()
{
    return std::make_unique<DpapiBackend>();
}
