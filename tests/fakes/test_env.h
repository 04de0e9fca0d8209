#pragma once

#include "start/core/platform/seal.h"
#include "fakes/fake_service.h"

#include <QColor>
#include <QTemporaryDir>
#include <QString>

#include <memory>

// A side x side picture in one colour, as PNG bytes, for scripted image replies.
QByteArray pngBytes(const QColor &colour, int side = 8);

// Puts every process-wide object of the core back as a new process has it: the log, the preferences
// store, the session, the engine state, the platform store, the update watcher and installer, the
// navigation signals, the window preferences and the engine client's time limits. The files stay.
void resetProcessState();

// A fresh per-user folder for one test: LOCALAPPDATA points into a temporary folder, and every
// process-wide object starts over as in a new process (resetProcessState), at the start and again at
// the end. The sealing backend is the test's own choice (MemorySealBackend, Seal::setBackend).
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString base() const { return m_dir.path(); }
    QString clientDir() const { return m_dir.path() + QStringLiteral("/Lanzo Client"); }
    QString logText() const;
    QString prefsText() const;

    // Writes "key=value" lines into the preferences file before anything reads it.
    void seedPrefs(const QList<QPair<QString, QString>> &values);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldBase;
    bool m_hadBase;
};

// Seals with a fixed in-memory key, or refuses to seal as on a machine without a keychain.
class MemorySealBackend : public SealBackend
{
public:
    explicit MemorySealBackend(bool available = true) : m_available(available) {}
    QString prefix() const override { return QStringLiteral("lzsb1:"); }
    QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) override;
    QCoro::Task<std::optional<QByteArray>> unseal(QByteArray sealed) override;

private:
    bool m_available;
};

// A test's world around a fake service: LANZO_SERVICE_ORIGIN points at it, a fresh per-user folder
// is made after that, and secrets are sealed with MemorySealBackend; all undone at the end.
struct ServiceHome
{
    explicit ServiceHome(QString token);
    ~ServiceHome();
    // Signs in as username with the token.
    void signIn(const QString &username);

    FakeService service;
    std::unique_ptr<TestHome> home;
    QString token;
};
