/*
 * Runs HTTP exchanges through a QNetworkAccessManager as coroutines and turns each reply into an
 * HttpResult. httpSend and httpSendMultipart set the redirect policy, start the reply and hand it
 * to runExchange. runExchange arms the whole-exchange and connect timers, reads the body as it
 * arrives under replyLimit, and accepts or refuses each redirect by origin. When the reply
 * finishes, it fills in the status, headers, error and an errorText without the address. The
 * OrThrow variants turn status 0 into HttpFailure, and httpDownload streams a 200 body to a device
 * under a stall timer instead of a total limit.
 */
#include "core/http_call.h"

#include "core/net.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace {
// Number of live HttpCallInFlight objects; each wait on an unfinished reply holds one.
int g_inFlight = 0;
constexpr qint64 kReplyLimit = 64 * 1024 * 1024;
// The body limit in force: kReplyLimit unless a test changed it through setReplyLimitForTest.
qint64 g_replyLimit = kReplyLimit;
}

qint64 replyLimit() { return g_replyLimit; }
// Zero or a negative count restores the 64 MiB default rather than setting a limit that every
// reply would exceed.
void setReplyLimitForTest(qint64 bytes) { g_replyLimit = bytes > 0 ? bytes : kReplyLimit; }

QString replyTooLargeText(qint64 limit)
{
    // A limit of 1 MiB or more is shown in whole MiB by integer division, so 64 MiB shows 64; a
    // smaller limit is shown in bytes.
    return limit >= 1024 * 1024 ? QStringLiteral("回复太大（超过 %1 MB），已中止").arg(limit / (1024 * 1024))
                                : QStringLiteral("回复太大（超过 %1 字节），已中止").arg(limit);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    auto defaultPort = [](const QUrl &u) {
        return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    // Scheme and host compare case-insensitively; path, query and user info play no part.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QString otherUserPeerText(int port)
{
    return QStringLiteral("端口 %1 上是其他用户的程序，没有向它发送任何内容").arg(port);
}

QString redirectRefusedText(int status)
{
    return QStringLiteral("对方把请求转到了别的地址（HTTP %1），为保护登录信息没有跟随").arg(status);
}

int httpCallsInFlight()
{
    return g_inFlight;
}

HttpCallInFlight::HttpCallInFlight() { ++g_inFlight; }
HttpCallInFlight::~HttpCallInFlight() { --g_inFlight; }

QByteArray HttpResult::header(const QByteArray &name) const
{
    // Linear case-insensitive search: with repeated names the first pair wins, and a missing name
    // gives an empty array, the same as an empty value.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpFailure::HttpFailure(const QString &message, bool timedOut)
    : std::runtime_error(message.toStdString()), m_timedOut(timedOut)
{
}

QString replyErrorText(QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const QString bare = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                      | QUrl::RemoveUserInfo)
                             .toString();
    // The encoded, decoded and display forms can differ, so all three are replaced; empty forms
    // are skipped.
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()})
        if (!form.isEmpty())
            text.replace(form, bare);
    return text;
}

namespace {

// Makes timer a single shot that marks the exchange timed out and aborts the reply.
void abortOnTimeout(QTimer &timer, QNetworkReply *reply, bool &timedOut)
{
    timer.setSingleShot(true);
    // timedOut is captured by reference, so the flag must live as long as the timer; the reply is
    // the context, so the connection ends when the reply is deleted.
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
}

// Runs one reply to its end under the limits and collects what came back.
QCoro::Task<HttpResult> runExchange(QNetworkReply *reply, std::chrono::milliseconds limit, HttpOptions options)
{
    HttpResult result;
    // Kept apart from result.timedOut so the error text can tell a connect time-out from an
    // overall one; the two are merged after the wait.
    bool connectTimedOut = false;
    QTimer timer;
    abortOnTimeout(timer, reply, result.timedOut);
    timer.start(limit);
    // With this set, a slow body after the headers can no longer time out.
    if (options.limitEndsAtHeaders)
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, &QTimer::stop);

    // The body is read as it arrives, so that a reply without end stops at the limit.
    const qint64 maxBody = replyLimit();
    bool tooLarge = false;
    // Runs on the headers and on each readyRead. The announced Content-Length rejects an oversize
    // reply before its body arrives, and the running total catches one with no length or a false
    // one: with 64 MiB, 60 MiB kept plus 5 MiB available aborts. Once tooLarge is set it does
    // nothing more.
    auto collect = [&result, &tooLarge, maxBody, reply] {
        if (tooLarge)
            return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maxBody || result.body.size() + reply->bytesAvailable() > maxBody) {
            tooLarge = true;
            reply->abort();
            // An aborted reply whose body runs to the close keeps its connection reading: the connections go.
            if (QNetworkAccessManager *manager = reply->manager())
                manager->clearConnectionCache();
            return;
        }
        result.body += reply->readAll();
    };
    QObject scope; // the connections below end with this exchange
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, collect);
    QObject::connect(reply, &QNetworkReply::readyRead, &scope, collect);

    // Only a redirect within the request's origin is followed: the request's credentials go nowhere else.
    bool redirectRefused = false;
    // When other origins are allowed, the request keeps the manager's own redirect policy and no
    // handler is attached.
    if (!options.redirectsToOtherOrigins) {
        const QUrl origin = reply->url();
        // The callers set UserVerifiedRedirectPolicy, so Qt waits for redirectAllowed on each hop.
        // A same-origin hop drops the bytes already collected from the redirecting reply, so only
        // the final body remains; a hop to any other origin aborts.
        QObject::connect(reply, &QNetworkReply::redirected, &scope, [&, reply, origin](const QUrl &to) {
            if (sameOrigin(origin, to)) {
                result.body.clear();
                emit reply->redirectAllowed();
                return;
            }
            redirectRefused = true;
            reply->abort();
        });
    }

    QTimer connectTimer;
    // With a zero connectLimit, connectTimer is never started.
    if (options.connectLimit.count() > 0) {
        abortOnTimeout(connectTimer, reply, connectTimedOut);
        connectTimer.setInterval(options.connectLimit);
        // A reused connection never starts connecting, so only new connections are timed.
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &connectTimer,
                         qOverload<>(&QTimer::start));
        // Stopped once the request is sent or headers arrive, so connectTimedOut covers only
        // setting up the connection.
        QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    }

    // A reply that has already finished is not awaited and is never counted in flight.
    if (!reply->isFinished()) {
        const HttpCallInFlight counted;
        co_await qCoro(reply).waitForFinished();
    }
    // Both timers stop before anything else, so a late time-out can neither abort the finished
    // reply nor set a flag.
    timer.stop();
    connectTimer.stop();
    result.timedOut = result.timedOut || connectTimedOut;

    // Takes bytes left after the last readyRead; skipped once the reply is no longer open.
    if (reply->isOpen())
        collect();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool ended = result.timedOut || tooLarge || redirectRefused;
    // Any abort of ours gives status 0 even when a status had arrived, e.g. 200 headers followed
    // by an oversize body, so transportFailed reports it.
    result.status = status.isValid() && !ended ? status.toInt() : 0;
    result.headers = reply->rawHeaderPairs();
    result.error = reply->error();
    // The most specific text wins: oversize body, then refused redirect, then connect time-out
    // before the overall one; Qt's own text is used only for other failures.
    if (tooLarge) {
        result.body.clear();
        result.errorText = replyTooLargeText(maxBody);
    } else if (redirectRefused)
        result.errorText = redirectRefusedText(status.toInt());
    else if (connectTimedOut)
        result.errorText = QStringLiteral("连接超时");
    else if (result.timedOut)
        result.errorText = QStringLiteral("请求超时");
    else if (result.status == 0)
        result.errorText = replyErrorText(reply);
    // deleteLater, since the reply's signals may still be queued; a multipart parented to it goes
    // with it.
    reply->deleteLater();
    co_return result;
}

} // namespace

QByteArray formDataDisposition(const QString &name, const QString &fileName)
{
    // Percent-escaping the quote, CR and LF keeps the value inside its quotes and on one line;
    // other bytes pass as UTF-8, e.g. a"b becomes "a%22b".
    auto quoted = [](const QString &text) {
        QByteArray out = text.toUtf8();
        out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
        return '"' + out + '"';
    };
    return "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName);
}

QCoro::Task<HttpResult> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                 std::chrono::milliseconds limit, HttpOptions options)
{
    QNetworkAccessManager &nam = options.manager ? *options.manager : networkManager();
    // UserVerifiedRedirectPolicy makes Qt emit redirected and wait, so runExchange decides each
    // hop.
    if (!options.redirectsToOtherOrigins)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = nullptr;
    // GET, DELETE and HEAD with an empty body use the overload without data; every other case
    // passes the body.
    if (body.isEmpty() && (verb == "GET" || verb == "DELETE" || verb == "HEAD"))
        reply = nam.sendCustomRequest(request, verb);
    else
        reply = nam.sendCustomRequest(request, verb, body);
    co_return co_await runExchange(reply, limit, options);
}

QCoro::Task<HttpResult> httpSendMultipart(QNetworkRequest request, QHttpMultiPart *multipart,
                                          std::chrono::milliseconds limit, HttpOptions options)
{
    QNetworkAccessManager &nam = options.manager ? *options.manager : networkManager();
    if (!options.redirectsToOtherOrigins)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = nam.post(request, multipart);
    multipart->setParent(reply); // freed with the reply, after the last byte was read from it
    co_return co_await runExchange(reply, limit, options);
}

QCoro::Task<HttpResult> httpSendOrThrow(QNetworkRequest request, QByteArray verb, QByteArray body,
                                        std::chrono::milliseconds limit, HttpOptions options)
{
    // Any HTTP status, 4xx and 5xx included, comes back as a result; only status 0 throws.
    HttpResult r = co_await httpSend(std::move(request), std::move(verb), std::move(body), limit, options);
    if (r.transportFailed())
        throw HttpFailure(r.errorText, r.timedOut);
    co_return r;
}

QCoro::Task<HttpResult> httpSendMultipartOrThrow(QNetworkRequest request, QHttpMultiPart *multipart,
                                                 std::chrono::milliseconds limit, HttpOptions options)
{
    HttpResult r = co_await httpSendMultipart(std::move(request), multipart, limit, options);
    if (r.transportFailed())
        throw HttpFailure(r.errorText, r.timedOut);
    co_return r;
}

QCoro::Task<HttpResult> httpDownload(QNetworkRequest request, QIODevice *sink,
                                     std::function<void(qint64, qint64)> progress,
                                     std::chrono::milliseconds stallLimit)
{
    // The most of a non-200 body kept in the result.
    constexpr qsizetype kKeptBody = 64 * 1024;
    QNetworkReply *reply = networkManager().get(request);

    HttpResult result;
    QString writeError;
    qint64 received = 0;
    QTimer stall;
    // The readyRead handler restarts this timer, so it measures silence rather than total time.
    abortOnTimeout(stall, reply, result.timedOut);
    stall.start(stallLimit);

    auto drain = [&, reply] {
        const QByteArray chunk = reply->readAll();
        // After a failed write, later chunks are read and dropped.
        if (chunk.isEmpty() || !writeError.isEmpty())
            return;
        // A non-200 body such as an error page never reaches the sink; from a 100 KiB page only
        // the first 64 KiB is kept.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            if (result.body.size() < kKeptBody)
                result.body += chunk.left(kKeptBody - result.body.size());
            return;
        }
        // A short write counts as a failure: writeError makes the status 0 and stops later writes.
        if (sink->write(chunk) != chunk.size()) {
            writeError = QStringLiteral("写入文件失败：") + sink->errorString();
            reply->abort();
            return;
        }
        received += chunk.size();
        if (progress) {
            // A missing or negative Content-Length is passed on as a total of 0.
            const qint64 total = qMax<qint64>(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
            progress(received, total);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start(stallLimit);
        drain();
    });

    {
        const HttpCallInFlight counted;
        co_await qCoro(reply).waitForFinished();
    }
    stall.stop();
    // Bytes still unread when the reply finished are written or kept like the rest.
    if (reply->bytesAvailable() > 0)
        drain();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool failed = result.timedOut || !writeError.isEmpty();
    result.status = status.isValid() && !failed ? status.toInt() : 0;
    result.headers = reply->rawHeaderPairs();
    result.error = reply->error();
    // A reply cut short (the connection closed before the announced length) is no result either.
    if (result.status == 200 && reply->error() != QNetworkReply::NoError)
        result.status = 0;
    if (result.timedOut)
        result.errorText = QStringLiteral("下载超时：很久没有收到数据");
    else if (!writeError.isEmpty())
        result.errorText = writeError;
    else if (result.status == 0)
        result.errorText = replyErrorText(reply);
    reply->deleteLater();
    co_return result;
}
