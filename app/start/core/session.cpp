#include "start/core/session.h"

#include "start/core/config.h"
#include "start/core/log.h"
#include "start/core/platform/seal.h"
#include "start/core/prefs.h"

#include <QJsonDocument>
#include <QSet>

namespace {

// Keys whose "not remembered" notice was written: once per key and process.
QSet<QString> &notedKeys()
{
    static QSet<QString> noted;
    return noted;
}

void noteNotRemembered(const QString &key, const QString &tag)
{
    QSet<QString> &noted = notedKeys();
    if (noted.contains(key))
        return;
    noted.insert(key);
    if (key == QLatin1String(Session::kTokenKey))
        Log::w(tag, QStringLiteral("系统钥匙串不可用：本次登录只在本次运行有效，不会被记住"));
    else
        Log::w(tag, QStringLiteral("系统钥匙串不可用：%1 只在本次运行有效，不会被保存").arg(key));
}

} // namespace

QCoro::Task<std::optional<QString>> readSealedPref(QString key, QString logTag)
{
    if (!Prefs::contains(key))
        co_return std::nullopt;
    const QString stored = Prefs::text(key);
    if (Seal::isSealed(stored))
        co_return co_await Seal::unseal(stored);

    // A plain value from an older client: take it and store it again sealed.
    try {
        co_await writeSealedPref(key, stored, logTag);
    } catch (const std::exception &e) {
        Log::w(logTag, QStringLiteral("重新加密保存失败：") + QString::fromUtf8(e.what()));
    }
    co_return stored;
}

namespace {

// The sealed form of a secret for the store, or nothing when nothing can seal here (noted once).
QCoro::Task<std::optional<QString>> sealForPrefs(QString key, QString secret, QString logTag)
{
    auto sealed = co_await Seal::seal(secret);
    if (!sealed)
        noteNotRemembered(key, logTag);
    co_return sealed;
}

QString userText(const QorUser &user)
{
    return QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact));
}

} // namespace

QCoro::Task<bool> writeSealedPref(QString key, QString secret, QString logTag)
{
    const auto sealed = co_await sealForPrefs(key, secret, logTag);
    if (!sealed) {
        Prefs::remove(key);
        co_return false;
    }
    Prefs::setValue(key, *sealed);
    co_return true;
}

Session &Session::I()
{
    static Session *session = new Session;
    return *session;
}

Session::Session() : m_origin(Config::builtinOrigin()), m_runTimeOrigin(Config::originOverridden()) {}

void Session::resetForTest()
{
    m_origin = Config::builtinOrigin();
    m_runTimeOrigin = Config::originOverridden();
    m_token.reset();
    m_user.reset();
    m_loaded = false;
    notedKeys().clear();
}

QCoro::Task<> Session::load()
{
    try {
        if (Prefs::contains(QLatin1String(kBaseKey))) {
            m_origin = Prefs::text(QLatin1String(kBaseKey));
            m_runTimeOrigin = false;
        }
        m_token = co_await readSealedPref(QLatin1String(kTokenKey), QStringLiteral("session"));

        m_user.reset();
        const QString userText = Prefs::text(QLatin1String(kUserKey));
        if (!userText.isEmpty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(userText.toUtf8());
            if (doc.isObject()) {
                try {
                    m_user = QorUser::fromJson(doc.object());
                } catch (const std::exception &) {
                }
            }
        }
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("session"), QStringLiteral("读取登录状态失败：") + QString::fromUtf8(e.what()));
    }
    if (!m_token || !m_user) {
        m_token.reset();
        m_user.reset();
    }
    m_loaded = true;
    emit changed();
}

QCoro::Task<> Session::signIn(QString token, QorUser user)
{
    const Memory before = memory();
    const quint64 change = ++m_change;
    m_token = token;
    m_user = user;
    try {
        // One write of the file for the three keys: a failure leaves the stored session as it was.
        const auto sealed = co_await sealForPrefs(QLatin1String(kTokenKey), token, QStringLiteral("session"));
        QVariantHash values{{QLatin1String(kUserKey), userText(user)}};
        QStringList removed;
        if (sealed)
            values.insert(QLatin1String(kTokenKey), *sealed);
        else
            removed << QLatin1String(kTokenKey);
        // A run-time override stays out of the store, so a start without it uses the built-in origin.
        if (!m_runTimeOrigin)
            values.insert(QLatin1String(kBaseKey), m_origin);
        Prefs::update(values, removed);
    } catch (...) {
        restore(before, change);
        throw;
    }
    emit changed();
}

QCoro::Task<> Session::updateUser(QorUser user)
{
    const Memory before = memory();
    const quint64 change = ++m_change;
    m_user = user;
    try {
        Prefs::setValue(QLatin1String(kUserKey), userText(user));
    } catch (...) {
        restore(before, change);
        throw;
    }
    emit changed();
    co_return;
}

QCoro::Task<> Session::signOut()
{
    const Memory before = memory();
    const quint64 change = ++m_change;
    m_token.reset();
    m_user.reset();
    try {
        Prefs::update({}, {QLatin1String(kTokenKey), QLatin1String(kUserKey)});
    } catch (...) {
        restore(before, change);
        throw;
    }
    emit changed();
    co_return;
}

void Session::restore(const Memory &before, quint64 change)
{
    // A later change made while this one was being written is left as it is.
    if (change != m_change)
        return;
    m_token = before.token;
    m_user = before.user;
}
