/*
 * Finds this computer's private IPv4 addresses and builds the pairing text for a phone. scan takes
 * addresses from a test-set function when there is one, otherwise from every interface's address
 * entries, then filters them through privateAddresses and isPrivate. The token comes from a text
 * file in the log's folder. pairString joins address, port and token with no escaping.
 */
#include "core/lan_pairing.h"

#include "start/core/log.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace {

LanPairing::AddressSource &source()
{
    // A function-local static, so the test hook is built on first use; it starts empty, which
    // makes scan use the system's interfaces.
    static LanPairing::AddressSource s;
    return s;
}

QList<QHostAddress> systemAddresses()
{
    QList<QHostAddress> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            out << entry.ip();
    return out;
}

} // namespace

bool LanPairing::isPrivate(const QString &address)
{
    static const QRegularExpression range172(QStringLiteral("^172\\.(1[6-9]|2[0-9]|3[01])\\."));
    return address.startsWith(QLatin1String("192.168.")) || address.startsWith(QLatin1String("10."))
           || range172.match(address).hasMatch();
}

QStringList LanPairing::privateAddresses(const QList<QHostAddress> &addresses)
{
    QStringList out;
    for (const QHostAddress &a : addresses) {
        // Drops IPv6 entries, 127.x and 169.254.x before the textual private-range check.
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal())
            continue;
        const QString text = a.toString();
        if (isPrivate(text))
            out << text;
    }
    return out;
}

QStringList LanPairing::scan()
{
    // An empty std::function tests false, so clearing the source falls back to the system's
    // addresses.
    return privateAddresses(source() ? source()() : systemAddresses());
}

QString LanPairing::tokenFile()
{
    // Takes the folder of Log::path() and names the file there.
    return QFileInfo(Log::path()).absolutePath() + QStringLiteral("/lan_token.txt");
}

QString LanPairing::readToken()
{
    QFile f(tokenFile());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    // trimmed() drops a trailing newline or spaces the writing script may leave.
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString LanPairing::pairString(const QString &address, int port, const QString &token)
{
    return QStringLiteral("lanzo-pair://?url=http://") + (address.isEmpty() ? QStringLiteral("192.168.1.10") : address)
           + u':' + QString::number(port) + QStringLiteral("&token=") + token;
}

void LanPairing::setAddressSourceForTest(AddressSource s)
{
    source() = std::move(s);
}
