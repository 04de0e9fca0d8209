#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The desktop entry of the release manifest.
struct UpdateInfo
{
    QString version;
    QString date;
    QString sizeText;
    QStringList notes;
    QString installerUrl;
    QString installerSha256;

    // Text fields take any value's text form; "notes" that is not a list gives no notes.
    static UpdateInfo fromJson(const QJsonObject &desktop);

    // The installer's address: an absolute one as it is, a relative one resolved against the built-in origin.
    QUrl absoluteInstallerUrl() const;
    // One-click install needs a SHA-256 digest to check the file against and an address that is
    // https or on the built-in origin.
    bool canOneClick() const;
    // The digest in lower case, or empty when the release names no valid SHA-256.
    QString expectedSha256() const;
};

// The outcome of a check: exactly one of desktop and error is set.
struct UpdateCheck
{
    std::optional<UpdateInfo> desktop;
    std::optional<QString> error;

    bool hasNew() const;
};

// Reads the release manifest from the built-in origin; never fails.
class UpdateChecker
{
public:
    static constexpr std::chrono::milliseconds kLimit{8000};

    static QCoro::Task<UpdateCheck> check(std::chrono::milliseconds limit = kLimit);
};

// 1 when version is newer than the client's own, -1 when older, 0 when the same.
int compareVersion(const QString &version);
