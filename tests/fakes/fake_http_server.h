#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// A loopback port on which nothing listens: connecting is refused. The port stays bound (without
// listening) until the application ends, so no other server can take it meanwhile.
quint16 deadPort();

// One request as the fake received it.
struct RecordedRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;
    QString rawPath;  // as sent, percent-encoding kept
    QUrlQuery query;
    QString rawQuery; // as sent, percent-encoding kept
    HeaderPairs headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const;  // fully decoded
    QJsonObject json() const;                       // the body as a JSON object, or empty
};

// What the fake answers.
struct Reply
{
    int status = 200;
    QByteArray body{};
    HeaderPairs headers{};
    int delayMs = 0;
    bool hangUp = false; // close the connection without answering

    static Reply json(const QJsonObject &o, int status = 200);
    static Reply json(const QJsonDocument &d, int status = 200);
    static Reply json(std::initializer_list<QPair<QString, QJsonValue>> o, int status = 200)
    {
        return json(QJsonObject(o), status);
    }
    static Reply text(const QByteArray &body, int status = 200, const QByteArray &type = "text/plain");
    static Reply hangup(int delayMs = 0);
    Reply &after(int ms) { delayMs = ms; return *this; }
};

// r, answered after ms.
inline Reply slow(Reply r, int ms)
{
    r.delayMs = ms;
    return r;
}

Q_DECLARE_METATYPE(Reply)

using Handler = std::function<Reply(const RecordedRequest &)>;

// A loopback HTTP server that records every request and answers from a per-route script.
// Routes are matched by method ("*" for any) and exact path; a path may name the "action" query
// value as "path?action=name", which is tried first. Scripted replies are served in
// order; the last one keeps answering. Unscripted routes go to fallback(), 404 by default.
class FakeHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);

    quint16 port() const { return m_port; }
    QString origin() const; // "http://127.0.0.1:<port>"

    void script(const QByteArray &method, const QString &path, Reply reply);
    void script(const QByteArray &method, const QString &path, QList<Reply> replies);
    void handle(const QByteArray &method, const QString &path, Handler handler);
    void clearScripts();

    // Every reply waits a further 0 to maxMs, drawn from a generator with this seed (0: no wait).
    void setRandomDelays(int maxMs, quint32 seed)
    {
        m_randomMax = maxMs;
        m_random.seed(seed);
    }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString &path) const;
    std::optional<RecordedRequest> last(const QString &path) const;
    int count(const QString &path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }

signals:
    void received(const RecordedRequest &request);

protected:
    static RecordedRequest record(const QHttpServerRequest &request);
    static QList<RecordedRequest> onPath(const QList<RecordedRequest> &requests, const QString &path);
    virtual Reply fallback(const RecordedRequest &request);
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QList<Reply> replies;
        Handler handler;
    };
    void respond(QTcpSocket *socket, const Reply &reply);

    quint16 m_port = 0;
    int m_randomMax = 0;
    QRandomGenerator m_random;
    QHash<QString, Route> m_routes;
    QList<RecordedRequest> m_requests;
};
