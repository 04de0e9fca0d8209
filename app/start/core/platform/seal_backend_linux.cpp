// Linux: a per-user key kept in the Secret Service; values sealed with libsodium's secretbox.
#include "start/core/platform/seal.h"

#include <QObject>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <sodium.h>

#include <chrono>

namespace {

// Service and entry under which the single per-user key is kept in the keychain.
const QString kService = QStringLiteral("Lanzo Client");
const QString kKeyName = QStringLiteral("prefs-seal-key");
// A keychain job that has not finished within this limit counts as failed.
constexpr auto kJobLimit = std::chrono::seconds(10);

// Tells waiting callers that a key look-up has ended.
class LookUpDone : public QObject
{
    Q_OBJECT
signals:
    void ended();
};

class KeychainSecretboxBackend final : public SealBackend
{
public:
    QString prefix() const override { return QStringLiteral("lzsb1:"); }

    QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) override
    {
        const auto key = co_await loadKey(true);
        if (!key)
            co_return std::nullopt;
        // Layout of the result: the nonce, then the MAC and the ciphertext as
        // crypto_secretbox_easy writes them together; a 5-byte plain text gives 24 + 16 + 5 = 45
        // bytes.
        QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
        auto *nonce = reinterpret_cast<unsigned char *>(out.data());
        // A fresh random nonce for each seal, so the same plain text seals differently each time.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(plain.constData()),
                              plain.size(), nonce,
                              reinterpret_cast<const unsigned char *>(key->constData()));
        co_return out;
    }

    QCoro::Task<std::optional<QByteArray>> unseal(QByteArray sealed) override
    {
        // Anything shorter than nonce plus MAC cannot hold a box, and would make the plain length
        // below negative.
        if (sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
            co_return std::nullopt;
        // Unsealing never creates a key: without the stored one, nothing sealed before could open.
        const auto key = co_await loadKey(false);
        if (!key)
            co_return std::nullopt;
        const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
        const qsizetype boxLen = sealed.size() - crypto_secretbox_NONCEBYTES;
        QByteArray plain(boxLen - crypto_secretbox_MACBYTES, '\0');
        // Fails on a wrong key or altered bytes, which gives nothing rather than garbage.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                       nonce + crypto_secretbox_NONCEBYTES, boxLen, nonce,
                                       reinterpret_cast<const unsigned char *>(key->constData()))
            != 0)
            co_return std::nullopt;
        co_return plain;
    }

private:
    // The key, read from the keychain once per process; created there when absent and allowed. One look-up runs
    // at a time: two first seals side by side must not each create a key, or what the first sealed never opens.
    QCoro::Task<std::optional<QByteArray>> loadKey(bool create)
    {
        // A while, not an if: once ended fires, another waiter may already have started the next
        // look-up.
        while (m_loading)
            co_await qCoro(&m_done, &LookUpDone::ended);
        // A key found once is kept for the process; a failed look-up is not kept, so a later call
        // asks the keychain again.
        if (!m_key.isEmpty())
            co_return m_key;
        m_loading = true;
        const std::optional<QByteArray> key = co_await lookUpKey(create);
        m_loading = false;
        emit m_done.ended(); // every waiter looks again
        co_return key;
    }

    QCoro::Task<std::optional<QByteArray>> lookUpKey(bool create)
    {
        // sodium_init must succeed before randombytes_buf and the secretbox calls are used.
        if (sodium_init() < 0)
            co_return std::nullopt;

        auto *read = new QKeychain::ReadPasswordJob(kService);
        read->setAutoDelete(true);
        // No insecure fallback storage: without a real keychain the job fails and nothing can
        // seal.
        read->setInsecureFallback(false);
        read->setKey(kKeyName);
        read->start();
        const auto done = co_await qCoro(read, &QKeychain::Job::finished, kJobLimit);
        if (!done)
            co_return std::nullopt;
        const QKeychain::Error readError = read->error();
        if (readError == QKeychain::NoError) {
            const QByteArray key = read->binaryData();
            // A stored entry of the wrong size is refused, and it is not replaced.
            if (key.size() != crypto_secretbox_KEYBYTES)
                co_return std::nullopt;
            m_key = key;
            co_return m_key;
        }
        // Only a missing entry, and only when creating is allowed, leads to a new key; any other
        // error gives nothing.
        if (readError != QKeychain::EntryNotFound || !create)
            co_return std::nullopt;

        QByteArray key(crypto_secretbox_KEYBYTES, '\0');
        randombytes_buf(key.data(), key.size());
        auto *write = new QKeychain::WritePasswordJob(kService);
        write->setAutoDelete(true);
        write->setInsecureFallback(false);
        write->setKey(kKeyName);
        write->setBinaryData(key);
        write->start();
        const auto written = co_await qCoro(write, &QKeychain::Job::finished, kJobLimit);
        if (!written || write->error() != QKeychain::NoError)
            co_return std::nullopt;
        // The new key is kept only once the keychain has stored it, so nothing is sealed with a
        // key that would be lost at exit.
        m_key = key;
        co_return m_key;
    }

    QByteArray m_key;
    bool m_loading = false;
    // Signal source for the callers waiting in loadKey.
    LookUpDone m_done;
};

} // namespace

std::unique_ptr<SealBackend> makePlatformSealBackend()
{
    // The Linux build's backend for Seal.
    return std::make_unique<KeychainSecretboxBackend>();
}

#include "seal_backend_linux.moc"
