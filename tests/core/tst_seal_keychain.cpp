// Sealing against the real Secret Service of the test session.
#include "start/core/platform/seal.h"
#include "start/core/prefs.h"
#include "start/core/session.h"

#include "fakes/ci_skip.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QtTest>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tst_seal_keychain {

namespace {

// Removes the sealing key from the Secret Service, as on a first run.
bool removeKey()
{
    // Both the service name and the key are needed to address the one stored entry; deleting it
    // means the next seal finds no key, as on a first run.
    auto *job = new QKeychain::DeletePasswordJob(QStringLiteral("Lanzo Client"));
    // With auto-delete on, the job frees itself after it finishes, so nothing here deletes it.
    job->setAutoDelete(true);
    job->setKey(QStringLiteral("prefs-seal-key"));
    job->start();
    // QSignalSpy::wait runs the event loop for up to 10000 ms. It is true only if finished arrives
    // in that time, so an entry that was already absent still counts as removed as long as the job
    // reports back.
    QSignalSpy done(job, &QKeychain::Job::finished);
    return done.wait(10000);
}

} // namespace

class TestSealKeychain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without a session bus there is no Secret Service to talk to. The suite is then skipped,
        // unless the CI helper refuses to skip.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            LZ_SKIP_UNLESS_CI("no D-Bus session with a keyring: run the suite through scripts/test.sh");
        Seal::setBackend(nullptr);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ascii") << "tok-0123456789";
        QTest::newRow("empty") << "";
        QTest::newRow("cjk and symbols") << "令牌+/=&\n";
    }

    void roundTrip()
    {
        QFETCH(QString, secret);
        const auto sealed = QCoro::waitFor(Seal::seal(secret));
        QVERIFY2(sealed.has_value(), "the Secret Service did not give a key");
        QVERIFY(Seal::isSealed(*sealed));
        if (!secret.isEmpty())
            QVERIFY(!sealed->contains(secret));
        QCOMPARE(QCoro::waitFor(Seal::unseal(*sealed)).value_or("<none>"), secret);
        // Each sealing uses a fresh nonce.
        QVERIFY(QCoro::waitFor(Seal::seal(secret)).value() != *sealed);
    }

    void tamperedOrForeignValuesDoNotOpen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "plain-token";
        QTest::newRow("bad base64") << "lzsb1:***";
        QTest::newRow("too short") << "lzsb1:AAAA";
        // A value sealed on another platform has a different prefix, and this backend must not
        // open it.
        QTest::newRow("other platform") << "lzdp1:AAAAAAAA";
    }

    void tamperedOrForeignValuesDoNotOpen()
    {
        QFETCH(QString, stored);
        QVERIFY(!QCoro::waitFor(Seal::unseal(stored)).has_value());
    }

    void flippedByteDoesNotOpen()
    {
        QString sealed = QCoro::waitFor(Seal::seal(QStringLiteral("secret-value"))).value();
        // mid(6) drops the six-character "lzsb1:" prefix before the body is base64-decoded.
        QByteArray raw = QByteArray::fromBase64(sealed.mid(6).toLatin1());
        // Flipping the lowest bit of the last byte leaves the length and the prefix valid. Unseal
        // must still fail, so only the changed content can be what rejects it.
        raw[raw.size() - 1] = char(raw.at(raw.size() - 1) ^ 1);
        QVERIFY(!QCoro::waitFor(Seal::unseal("lzsb1:" + QString::fromLatin1(raw.toBase64()))).has_value());
    }

    // Two values sealed side by side before any key exists both open in a later process.
    void firstSealsSideBySideShareOneKey()
    {
        // The key must be gone first, so that both seals below have to create or fetch it.
        QVERIFY(removeKey());
        Seal::setBackend(nullptr);
        // Both tasks are started before either is awaited, so each can reach the key lookup while
        // no key exists yet.
        QCoro::Task<std::optional<QString>> first = Seal::seal(QStringLiteral("first"));
        QCoro::Task<std::optional<QString>> second = Seal::seal(QStringLiteral("second"));
        const std::optional<QString> a = QCoro::waitFor(std::move(first));
        const std::optional<QString> b = QCoro::waitFor(std::move(second));
        // Both seals must succeed before the fresh-process check makes sense.
        QVERIFY(a && b);

        Seal::setBackend(nullptr); // a new process reads the key from the keychain
        QCOMPARE(QCoro::waitFor(Seal::unseal(*a)).value_or("<none>"), QStringLiteral("first"));
        QCOMPARE(QCoro::waitFor(Seal::unseal(*b)).value_or("<none>"), QStringLiteral("second"));
    }

    void plainTokenResealedAndStillSignedIn()
    {
        TestHome home;
        home.seedPrefs({{Session::kTokenKey, "plain-keychain-token"},
                        {Session::kUserKey, "{\"id\":1,\"username\":\"u\"}"}});
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        QVERIFY(!home.prefsText().contains("plain-keychain-token"));

        // Resetting Prefs and the session makes the next load read the file again, as a new
        // process would.
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("plain-keychain-token"));
    }
};

LZ_TEST_GUILESS_MAIN(TestSealKeychain)
} // namespace tst_seal_keychain
#include "tst_seal_keychain.moc"
