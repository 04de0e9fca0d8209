#pragma once

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

// A download that could not be fetched or saved; the text is shown to the user as it is.
class ResourceFailure : public std::runtime_error
{
public:
    explicit ResourceFailure(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

namespace ResourceFile {

// The folder downloads are saved in: USERPROFILE, else HOME, else ".", then "/Downloads/岚舟坊资源".
// Created with its parents when missing; throws ResourceFailure when that fails.
QString folder();

// The name a download is saved under: the name with the characters Windows forbids (\ / : * ? " < > |),
// control and invisible format characters replaced by "_", no leading dots, no trailing dots or blanks,
// "_" before a Windows device name (CON, NUL, COM1...), cut at whole characters to fit the file
// system's bytes ("download" when nothing is left); then "." and the extension reduced to dot-separated
// ASCII letters and digits (at most 16 characters), when any are left.
QString safeName(const QString &name, const QString &ext);

// dir + "/" + fileName when that path names a file directly inside dir; none otherwise.
std::optional<QString> inside(const QString &dir, const QString &fileName);

// The address to fetch, read as a browser reads it (WebAddress) after one refusal of its own: a control
// character other than a tab or a line break, or DEL, anywhere. One without a scheme is put after origin
// as text (with one "/" between), so a path of origin is kept; an http(s) one is read against origin.
// Valid escapes are kept as they are. None unless it is http or https with a host.
std::optional<QUrl> address(const QString &origin, const QString &url);

// GETs url without any of the service's headers and streams the body to a new file beside path, which
// replaces the name path only when the whole body arrived with status 200 (a link of that name is
// replaced, never followed); a failure leaves no file under path (an older file there stays). progress gets the bytes so far and the total (0 when unknown).
QCoro::Task<> fetch(QUrl url, QString path, std::function<void(qint64, qint64)> progress);

// Stall limit of fetch: the download fails when no byte arrives for this long.
int stallLimitMs();
void setStallLimitForTest(int ms);

} // namespace ResourceFile
