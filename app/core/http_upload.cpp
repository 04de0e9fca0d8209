/*
 * Uploads one file as a single-part multipart/form-data POST over its own TCP socket, streaming
 * the body from its device under a Content-Length fixed beforehand. httpUploadPart builds the
 * request head and part preamble by hand, then PartUpload connects, writes the head and body in
 * bounded slices as the socket drains, and parses the HTTP/1.x reply. It reads the status, the
 * headers and a Content-Length, chunked or until-close body into an HttpResult. Every path ends in
 * finish, which queues finished; httpUploadPart awaits that signal and returns the result.
 */
#include "core/http_upload.h"

#include <QNetworkProxy>
#include <QObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace {

constexpr qint64 kSlice = qint64(4) << 20;    // read from the body at a time
constexpr qint64 kInFlight = qint64(8) << 20; // written to the socket and not yet sent
// Longest reply head, and longest chunk-size line, buffered before the reply is rejected as
// invalid.
constexpr qsizetype kMaxHead = 64 * 1024;

// Only the socket errors with a QNetworkReply counterpart are mapped; all others become
// UnknownNetworkError.
QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// The error Qt's HTTP client gives a reply with this status.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 409: return QNetworkReply::ContentConflictError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    // Unlisted codes: 500 and above give UnknownServerError, 400–499 UnknownContentError, lower
    // ones NoError; 418 gives UnknownContentError and 302 NoError.
    default:
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
    }
}

// A name or value containing CR, LF or NUL could end the head early or add lines; httpUploadPart
// then sends nothing.
bool plainHeaderText(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// One exchange on its own connection: the request head, the part, the reply.
class PartUpload : public QObject
{
    Q_OBJECT
public:
    // m_left takes the device's size here; the same size is in Content-Length, and pump fails if
    // the device ends earlier.
    PartUpload(QUrl url, QByteArray head, QByteArray epilogue, std::unique_ptr<QIODevice> body,
               std::chrono::milliseconds limit, std::chrono::milliseconds connectLimit)
        : m_url(std::move(url)), m_head(std::move(head)), m_epilogue(std::move(epilogue)), m_body(std::move(body)),
          m_left(m_body->size())
    {
        m_limit.setSingleShot(true);
        m_limit.setInterval(limit);
        connect(&m_limit, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("请求超时"), QNetworkReply::OperationCanceledError, true); });
        m_connectLimit.setSingleShot(true);
        m_connectLimit.setInterval(connectLimit);
        connect(&m_connectLimit, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("连接超时"), QNetworkReply::OperationCanceledError, true); });
        connect(&m_socket, &QTcpSocket::connected, this, &PartUpload::onConnected);
        connect(&m_socket, &QTcpSocket::bytesWritten, this, &PartUpload::pump);
        connect(&m_socket, &QTcpSocket::readyRead, this, &PartUpload::onReadyRead);
        // An error and a following disconnect both land in onClosed; after the first has finished
        // the exchange, m_done makes the second do nothing.
        connect(&m_socket, &QTcpSocket::errorOccurred, this, &PartUpload::onClosed);
        connect(&m_socket, &QTcpSocket::disconnected, this, &PartUpload::onClosed);
    }

    void start()
    {
        // m_limit covers connecting, sending and waiting for the reply head; the connect limit
        // runs only when positive.
        m_limit.start();
        if (m_connectLimit.interval() > 0)
            m_connectLimit.start();
        m_socket.setProxy(QNetworkProxy::NoProxy);
        // Connects directly, without a proxy, to the URL's port, or 80 when none is written.
        m_socket.connectToHost(m_url.host(), quint16(m_url.port(80)));
    }

    // Goes through fail, so finished is still queued and the awaiting coroutine resumes.
    void failBeforeStart(const QString &text) { fail(text, QNetworkReply::ProtocolInvalidOperationError); }

    bool done() const { return m_done; }
    HttpResult result;

signals:
    void finished();

private:
    enum class Framing { None, Length, Chunked, UntilClose };

    void onConnected()
    {
        m_connectLimit.stop();
        // The head ends with the part preamble, so file bytes follow directly.
        m_socket.write(m_head);
        m_head.clear();
        pump();
    }

    // Called on connect and on every bytesWritten, it tops the write buffer up to kInFlight in
    // slices of at most kSlice. The buffer therefore stays under about 12 MiB: below 8 MiB, plus
    // one 4 MiB slice. When the file is used up, the epilogue is written and m_sentAll ends later
    // calls.
    void pump()
    {
        while (!m_done && !m_sentAll && m_socket.bytesToWrite() < kInFlight) {
            if (m_left == 0) {
                m_socket.write(m_epilogue);
                m_sentAll = true;
                break;
            }
            QByteArray slice(qMin(kSlice, m_left), Qt::Uninitialized);
            const qint64 n = m_body->read(slice.data(), slice.size());
            // 0 means the device ended before m_left was used up; a negative value is a read
            // error.
            if (n <= 0) {
                fail(QStringLiteral("无法读取文件：")
                         + (n < 0 ? m_body->errorString() : QStringLiteral("文件在上传中变短了")),
                     QNetworkReply::UnknownContentError);
                return;
            }
            slice.truncate(n);
            m_left -= n;
            m_socket.write(slice);
        }
    }

    void onReadyRead()
    {
        m_in += m_socket.readAll();
        take();
    }

    // Bytes already received are parsed first, since a server may send its whole reply and then
    // close. A reply framed by the close ends successfully; any other close is a failure.
    void onClosed()
    {
        if (m_done)
            return;
        m_in += m_socket.readAll();
        take();
        if (m_done)
            return;
        if (m_haveHead && m_framing == Framing::UntilClose) {
            complete();
            return;
        }
        const QAbstractSocket::SocketError e = m_socket.error();
        QString text = m_socket.errorString();
        // UnknownSocketError is reported as a plain close by the server.
        if (e == QAbstractSocket::UnknownSocketError || text.isEmpty())
            text = QStringLiteral("连接已断开");
        fail(text, e == QAbstractSocket::UnknownSocketError ? QNetworkReply::RemoteHostClosedError : socketError(e));
    }

    // Consumes what has arrived: the reply head (skipping interim 1xx replies), then its body.
    void take()
    {
        // Loops because one buffer can hold several heads, e.g. "100 Continue" followed by "200
        // OK".
        while (!m_done && !m_haveHead) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                // Without a blank line yet, a head over 64 KiB fails; otherwise wait for more
                // bytes.
                if (m_in.size() > kMaxHead)
                    fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
                return;
            }
            // Lines are split on LF alone; the CR at each line's end is removed by trimmed.
            const QList<QByteArray> lines = m_in.left(end).split('\n');
            m_in.remove(0, end + 4);
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            bool ok = false;
            // The first word must start with HTTP/1. and the second must be a number, e.g.
            // "HTTP/1.1 201 Created" gives 201.
            const int status = statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.")
                                   ? statusLine[1].toInt(&ok)
                                   : 0;
            if (!ok || status < 100 || status > 999) {
                fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
                return;
            }
            // Interim 1xx heads are dropped, and the loop reads the next head.
            if (status < 200)
                continue;
            m_haveHead = true;
            m_limit.stop(); // the limit ends with the reply headers
            m_status = status;
            // Lines without a colon, or starting with one, are skipped; repeated names are all
            // kept.
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            const QByteArray length = result.header("Content-Length");
            // 204 and 304 have no body; chunked wins over Content-Length; with neither, the body
            // runs until the connection closes.
            if (status == 204 || status == 304)
                m_framing = Framing::None;
            else if (result.header("Transfer-Encoding").toLower().contains("chunked"))
                m_framing = Framing::Chunked;
            else if (!length.isEmpty()) {
                m_framing = Framing::Length;
                m_need = length.toLongLong(&ok);
                // A Content-Length that is not a non-negative integer fails the reply.
                if (!ok || m_need < 0) {
                    fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
                    return;
                }
            } else
                m_framing = Framing::UntilClose;
        }
        if (m_done)
            return;
        switch (m_framing) {
        case Framing::None:
            complete();
            break;
        case Framing::Length: {
            // Takes at most the bytes still owed; any extra stays in m_in unused. With m_need 10
            // and 15 bytes buffered, 10 are taken and the reply completes.
            const qsizetype n = qsizetype(qMin<qint64>(m_need, m_in.size()));
            result.body += m_in.left(n);
            m_in.remove(0, n);
            m_need -= n;
            if (m_need == 0)
                complete();
            break;
        }
        // Completed by onClosed when the server closes.
        case Framing::UntilClose:
            result.body += m_in;
            m_in.clear();
            break;
        case Framing::Chunked:
            takeChunks();
            break;
        }
    }

    // State carries across calls: m_chunkLeft bytes of chunk data still owed, or m_inTrailer after
    // the zero-size chunk. Data is taken only once the chunk and the two bytes after it are
    // buffered; those two bytes, the chunk's line end, are dropped.
    void takeChunks()
    {
        for (;;) {
            if (m_chunkLeft > 0) {
                if (m_in.size() < m_chunkLeft + 2)
                    return;
                result.body += m_in.left(m_chunkLeft);
                m_in.remove(0, m_chunkLeft + 2);
                m_chunkLeft = 0;
                continue;
            }
            const qsizetype eol = m_in.indexOf("\r\n");
            if (eol < 0) {
                if (m_in.size() > kMaxHead)
                    fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
                return;
            }
            const QByteArray line = m_in.left(eol);
            m_in.remove(0, eol + 2);
            // Trailer lines are skipped until the empty line that ends the message.
            if (m_inTrailer) {
                if (line.isEmpty()) {
                    complete();
                    return;
                }
                continue;
            }
            bool ok = false;
            // The size is hex before any ';' extension, e.g. "1a;x=y" gives 26; sizes above 1 GiB
            // fail.
            const qint64 size = line.split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || size > (qint64(1) << 30)) {
                fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
                return;
            }
            if (size == 0)
                m_inTrailer = true;
            else
                m_chunkLeft = qsizetype(size);
        }
    }

    void complete()
    {
        // Any parsed final status, 4xx and 5xx included, is a result; the error comes from
        // statusError.
        result.status = m_status;
        result.error = statusError(m_status);
        finish();
    }

    void fail(const QString &text, QNetworkReply::NetworkError error, bool timedOut = false)
    {
        // Status 0 marks a transport failure for transportFailed; the body gathered so far stays
        // in result.
        result.status = 0;
        result.errorText = text;
        result.error = error;
        result.timedOut = timedOut;
        finish();
    }

    void finish()
    {
        // m_done lets only the first of a time-out, a socket error or a parse failure produce the
        // result and the one finished signal.
        if (m_done)
            return;
        m_done = true;
        m_limit.stop();
        m_connectLimit.stop();
        // Stopping the timers and aborting the socket keeps any further signal from calling back;
        // unsent body bytes are dropped if the reply came early.
        m_socket.abort();
        // Resumed from the event loop, so that the awaiting frame never frees this object inside its own call.
        QMetaObject::invokeMethod(this, &PartUpload::finished, Qt::QueuedConnection);
    }

    QUrl m_url;
    // Cleared once written.
    QByteArray m_head;
    QByteArray m_epilogue;
    std::unique_ptr<QIODevice> m_body;
    // Body bytes not yet read from the device.
    qint64 m_left;
    bool m_sentAll = false;
    QTcpSocket m_socket;
    QTimer m_limit;
    QTimer m_connectLimit;
    // Received bytes that take has not yet consumed.
    QByteArray m_in;
    bool m_haveHead = false;
    int m_status = 0;
    Framing m_framing = Framing::UntilClose;
    // Body bytes still owed under Content-Length.
    qint64 m_need = 0;
    qsizetype m_chunkLeft = 0;
    bool m_inTrailer = false;
    bool m_done = false;
};

QByteArray newBoundary()
{
    // 24 random bytes become 48 hex characters after the prefix.
    QByteArray random(24, Qt::Uninitialized);
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    return "lanzo-" + random.toHex();
}

} // namespace

QCoro::Task<HttpResult> httpUploadPart(QNetworkRequest request, QString fieldName, QString fileName,
                                       std::unique_ptr<QIODevice> body, std::chrono::milliseconds limit,
                                       std::chrono::milliseconds connectLimit)
{
    const QUrl url = request.url();
    const QByteArray boundary = newBoundary();
    const QByteArray preamble = "--" + boundary + "\r\nContent-Disposition: " + formDataDisposition(fieldName, fileName)
                                + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray epilogue = "\r\n--" + boundary + "--\r\n";
    // Fixed before sending from body->size(); pump sends exactly that many file bytes.
    const qint64 length = preamble.size() + body->size() + epilogue.size();

    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // IPv6 literal hosts get brackets, e.g. ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    // The port is written only when the URL gives one other than 80.
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    // An empty path becomes "/"; the query is appended still encoded.
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();

    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool headersPlain = true;
    // The caller's raw headers are copied as given; headersPlain records whether any has CR, LF or
    // NUL.
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        headersPlain = headersPlain && plainHeaderText(name) && plainHeaderText(value);
        head += name + ": " + value + "\r\n";
    }
    // Connection: close lets a reply without a length end with the connection; the preamble goes
    // out with the head.
    head += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\nContent-Length: "
            + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + preamble;

    HttpCallInFlight counted;
    // upload lives on this coroutine frame; finished is queued, so the frame resumes only after
    // finish has returned.
    PartUpload upload(url, std::move(head), epilogue, std::move(body), limit, connectLimit);
    if (headersPlain)
        upload.start();
    else
        upload.failBeforeStart(QStringLiteral("请求头含有换行，未发送"));
    co_await qCoro(&upload, &PartUpload::finished); // always emitted, from the event loop
    co_return upload.result;
}

#include "http_upload.moc"
