#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <stdexcept>

class QIODevice;

// What came back from one exchange. status is 0 when no HTTP status arrived (a transport failure).
struct HttpResult
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText; // never carries the address
    bool timedOut = false;
    // A program of another user of the computer holds the loopback port: nothing was sent to it.
    bool peerOfOtherUser = false;

    bool transportFailed() const { return status == 0; }
    QByteArray header(const QByteArray &name) const;
};

// A transport failure or time-out, with a text that never carries the address.
class HttpFailure : public std::runtime_error
{
public:
    HttpFailure(const QString &message, bool timedOut);
    QString message() const { return QString::fromUtf8(what()); }
    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};

// The program on a loopback port belongs to another user of the computer; nothing was sent to it.
class OtherUserPeer : public HttpFailure
{
public:
    explicit OtherUserPeer(const QString &message) : HttpFailure(message, false) {}
};
QString otherUserPeerText(int port);

class QHttpMultiPart;
class QNetworkAccessManager;

// How one exchange runs beyond its time limit.
struct HttpOptions
{
    QNetworkAccessManager *manager = nullptr; // the thread's own manager when null
    // A new connection not made within this time fails the exchange; zero means no such limit.
    std::chrono::milliseconds connectLimit{0};
    // The limit covers sending the request and waiting for the reply headers only.
    bool limitEndsAtHeaders = false;
    // A redirect to another origin is followed too (for a request that carries nothing of the user's);
    // otherwise only redirects within the request's origin are, and another ends the exchange.
    bool redirectsToOtherOrigins = false;
};

// Whether two addresses are of one origin: scheme, host and port (the scheme's default where none is written).
bool sameOrigin(const QUrl &a, const QUrl &b);
// The failure of an exchange whose reply sent it to another origin.
QString redirectRefusedText(int status);

// The longest reply body read whole (64 MiB); a longer one ends the exchange with replyTooLargeText.
qint64 replyLimit();
void setReplyLimitForTest(qint64 bytes); // 0: the default again
QString replyTooLargeText(qint64 limit);

// One request with a time limit on the whole exchange: a timer that aborts the reply.
// The body is sent as it is; the verb is any HTTP method. The result's body holds the raw bytes.
QCoro::Task<HttpResult> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                 std::chrono::milliseconds limit, HttpOptions options = {});

// A POST of a multipart body whose parts are read from their devices as they are sent (a file part
// streams from disk). The exchange takes ownership of the multipart and deletes it when done.
QCoro::Task<HttpResult> httpSendMultipart(QNetworkRequest request, QHttpMultiPart *multipart,
                                          std::chrono::milliseconds limit, HttpOptions options = {});

// The multipart part header of one file: name and file name in UTF-8, with '"', CR and LF escaped
// as %22, %0D and %0A so that a file name cannot end the header or add lines.
QByteArray formDataDisposition(const QString &name, const QString &fileName);

// Throws HttpFailure for a transport failure or a time-out; any HTTP status is a result.
QCoro::Task<HttpResult> httpSendOrThrow(QNetworkRequest request, QByteArray verb, QByteArray body,
                                        std::chrono::milliseconds limit, HttpOptions options = {});
QCoro::Task<HttpResult> httpSendMultipartOrThrow(QNetworkRequest request, QHttpMultiPart *multipart,
                                                 std::chrono::milliseconds limit, HttpOptions options = {});

// How many exchanges are under way (tests wait for this to reach 0 before their servers go).
int httpCallsInFlight();

// Counts one exchange as under way for its lifetime.
class HttpCallInFlight
{
public:
    HttpCallInFlight();
    ~HttpCallInFlight();
    HttpCallInFlight(const HttpCallInFlight &) = delete;
    HttpCallInFlight &operator=(const HttpCallInFlight &) = delete;
};

// A GET whose body, when the status is 200, is written to sink chunk by chunk as it arrives; the body of
// any other status is kept in the result (at most 64 KiB). After each chunk written, progress gets the
// bytes received so far and the reply's content length (0 when it names none). There is no limit on
// the whole exchange: the reply is aborted, and the result says it timed out, when no byte arrives for
// stallLimit. A failed write to sink aborts it too (status 0 with the write error's text).
QCoro::Task<HttpResult> httpDownload(QNetworkRequest request, QIODevice *sink,
                                     std::function<void(qint64 received, qint64 total)> progress,
                                     std::chrono::milliseconds stallLimit);

// Qt's error text for a reply with the address removed.
QString replyErrorText(QNetworkReply *reply);
