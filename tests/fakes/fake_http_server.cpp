/*
 * Provides a loopback HTTP test server that records every request and answers from per-route
 * scripts, plus helpers that build replies and read recorded requests. Each incoming request is
 * recorded first and announced through received(), then matched against routes keyed by method and
 * path, then answered by respond(). respond() either writes a response, aborts the connection, or
 * does one of these after a timer. Routes set by script() and handle() share one key space, so the
 * later call on the same method and path replaces the earlier one.
 */
#include "fakes/fake_http_server.h"

#include "core/http_wire.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Keys look like "GET /path" or "* /path?action=name", and script(), handle() and handleRequest()
// must all build them here so that lookups match.
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

} // namespace

// The socket is parented to the application and never freed, so the port stays bound until exit.
// It is only bound and never listens, so connections to it are refused.
quint16 deadPort()
{
    auto *holder = new QTcpSocket(QCoreApplication::instance());
    if (!holder->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        qFatal("cannot bind a loopback port: %s", qPrintable(holder->errorString()));
    return holder->localPort();
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Returns the first matching header when a name repeats.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RecordedRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject RecordedRequest::json() const
{
    // A body that is not a JSON object yields an empty object.
    return QJsonDocument::fromJson(body).object();
}

Reply Reply::json(const QJsonObject &o, int status)
{
    return json(QJsonDocument(o), status);
}

Reply Reply::json(const QJsonDocument &d, int status)
{
    Reply r;
    r.status = status;
    r.body = d.toJson(QJsonDocument::Compact);
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return r;
}

Reply Reply::text(const QByteArray &body, int status, const QByteArray &type)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers = {{"Content-Type", type}};
    return r;
}

Reply Reply::hangup(int delayMs)
{
    Reply r;
    r.hangUp = true;
    r.delayMs = delayMs;
    return r;
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QAbstractHttpServer(parent)
{
    m_port = listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeHttpServer::script(const QByteArray &method, const QString &path, Reply reply)
{
    script(method, path, QList<Reply>{reply});
}

void FakeHttpServer::script(const QByteArray &method, const QString &path, QList<Reply> replies)
{
    // operator[] creates the route when absent. Clearing the handler makes the scripted replies
    // take effect on a route that handle() set before.
    Route &r = m_routes[routeKey(method, path)];
    r.replies = std::move(replies);
    r.handler = nullptr;
}

void FakeHttpServer::handle(const QByteArray &method, const QString &path, Handler handler)
{
    Route &r = m_routes[routeKey(method, path)];
    // Clearing the replies keeps a later script() from being shadowed, since handleRequest()
    // checks the handler first.
    r.replies.clear();
    r.handler = std::move(handler);
}

void FakeHttpServer::clearScripts()
{
    m_routes.clear();
}

QList<RecordedRequest> FakeHttpServer::onPath(const QList<RecordedRequest> &requests, const QString &path)
{
    QList<RecordedRequest> out;
    for (const auto &r : requests)
        if (r.path == path)
            out.append(r);
    return out;
}

QList<RecordedRequest> FakeHttpServer::requests(const QString &path) const
{
    return onPath(m_requests, path);
}

std::optional<RecordedRequest> FakeHttpServer::last(const QString &path) const
{
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it)
        if (it->path == path)
            return *it;
    return std::nullopt;
}

Reply FakeHttpServer::fallback(const RecordedRequest &)
{
    return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not Found")}}, 404);
}

RecordedRequest FakeHttpServer::record(const QHttpServerRequest &request)
{
    RecordedRequest rec;
    rec.method = methodName(request.method());
    rec.path = request.url().path();
    // path stays fully decoded, while rawPath and rawQuery keep the percent-encoding as sent.
    rec.rawPath = request.url().path(QUrl::FullyEncoded);
    rec.query = request.query();
    rec.rawQuery = request.url().query(QUrl::FullyEncoded);
    rec.headers = request.headers();
    rec.body = request.body();
    return rec;
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const RecordedRequest rec = record(request);
    m_requests.append(rec);
    emit received(rec);

    Reply reply;
    auto it = m_routes.end();
    QStringList paths;
    // Candidate paths are tried most specific first. For "POST /api/x.php?action=status" the keys
    // are "POST /api/x.php?action=status", "* /api/x.php?action=status", "POST /api/x.php" and "*
    // /api/x.php".
    const QString action = rec.queryValue(QStringLiteral("action"));
    if (!action.isEmpty())
        paths << rec.path + QStringLiteral("?action=") + action;
    // The community endpoint names a module and an action: routed as "?action=module/action".
    const QString module = rec.queryValue(QStringLiteral("m"));
    const QString moduleAction = rec.queryValue(QStringLiteral("a"));
    if (!module.isEmpty() && !moduleAction.isEmpty())
        paths << rec.path + QStringLiteral("?action=") + module + u'/' + moduleAction;
    paths << rec.path;
    for (const QString &p : paths) {
        // The exact method is tried before the wildcard. The "it == end" guard keeps the first
        // match, so later candidates never override it.
        for (const QByteArray &m : {rec.method, QByteArray("*")}) {
            if (it == m_routes.end())
                it = m_routes.find(routeKey(m, p));
        }
    }
    if (it == m_routes.end()) {
        reply = fallback(rec);
    } else if (it->handler) {
        reply = it->handler(rec);
    } else if (!it->replies.isEmpty()) {
        // Replies are consumed until one is left, which then answers every later request. For [A,
        // B] the answers are A, B, B, ... A route scripted with an empty list answers with a
        // default Reply: 200 with no body.
        reply = it->replies.size() > 1 ? it->replies.takeFirst() : it->replies.first();
    }
    respond(socket, reply);
    // Returning true marks the request as handled, so missingHandler() is not called for it.
    return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, Reply::text("no handler", 500));
}

void FakeHttpServer::respond(QTcpSocket *socket, const Reply &reply)
{
    // The QPointer turns null if the socket is destroyed before a delayed send runs. Using this as
    // the timer's context drops the send if the server goes first.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, reply] {
        if (!guard)
            return;
        if (reply.hangUp) {
            // abort() drops the connection at once without writing anything, which lets tests see
            // a hang-up instead of an HTTP error.
            guard->abort();
            return;
        }
        writeHttpResponse(guard, reply.status, reply.headers, reply.body);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}
