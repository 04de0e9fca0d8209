#pragma once

#include "start_export.h"

#include "start/core/qor_user.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Who is signed in to the service and where the service lives; persisted in the preferences store.
class LANZO_START_EXPORT Session : public QObject
{
    Q_OBJECT
public:
    static Session &I();

    QString origin() const { return m_origin; }
    std::optional<QString> token() const { return m_token; }
    std::optional<QorUser> user() const { return m_user; }
    bool loaded() const { return m_loaded; }
    bool loggedIn() const { return m_token && !m_token->isEmpty() && m_user; }

    // Never fails on bad stored data.
    QCoro::Task<> load();
    // The change is in memory while it is written. A store failure reaches the caller with memory back
    // as the store holds it, and listeners hear nothing.
    QCoro::Task<> signIn(QString token, QorUser user);
    QCoro::Task<> updateUser(QorUser user);
    QCoro::Task<> signOut();

    // Back to the state of a new process, also for the sealed preferences' notices (tests).
    void resetForTest();

    static constexpr const char *kBaseKey = "qor.auth.base";
    static constexpr const char *kTokenKey = "qor.auth.token";
    static constexpr const char *kUserKey = "qor.auth.user";

signals:
    void changed();

private:
    Session();

    struct Memory
    {
        std::optional<QString> token;
        std::optional<QorUser> user;
    };
    Memory memory() const { return {m_token, m_user}; }
    void restore(const Memory &before, quint64 change);

    QString m_origin;
    // The origin is this run's LANZO_SERVICE_ORIGIN, which is never stored.
    bool m_runTimeOrigin = false;
    std::optional<QString> m_token;
    std::optional<QorUser> m_user;
    bool m_loaded = false;
    quint64 m_change = 0; // counts the changes of token and user
};

// Reads a sealed secret from the preferences store: a plain value is taken and stored again sealed.
// When nothing can seal here, a plain value is removed from the store and kept in memory only.
LANZO_START_EXPORT QCoro::Task<std::optional<QString>> readSealedPref(QString key, QString logTag);
// Stores a secret sealed; when nothing can seal here the key is removed and the secret is not stored.
// Answers whether it was stored.
LANZO_START_EXPORT QCoro::Task<bool> writeSealedPref(QString key, QString secret, QString logTag);
