#pragma once

#include "fakes/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QStringList>

// The local automation engine's REST interface under "/api/", answering every endpoint the client
// uses from in-memory state. Tests seed the state, let the client work, and look at the state and
// at the recorded requests. Scripted replies (script(), handle()) win over the state; failNext()
// answers a few requests with a failure and then goes back to the state.
class FakeEngine : public FakeHttpServer
{
    Q_OBJECT
public:
    explicit FakeEngine(QObject *parent = nullptr);

    // What "/api/health" answers.
    QJsonObject health{{QStringLiteral("ok"), true}, {QStringLiteral("engine_ready"), true}};
    // Engine objects, in the order the engine lists them (tasks newest first).
    QList<QJsonObject> platforms;
    QList<QJsonObject> accounts;
    QList<QJsonObject> tasks;
    QHash<QString, QStringList> taskLogs; // by task id
    QList<QJsonObject> uploads;
    // What "/api/uploads" answers beside the list; an empty dir is left out.
    QString uploadDir;
    QJsonValue keepDays = 7;
    QList<QJsonObject> schedules;
    QList<QJsonObject> templates;
    QJsonObject stats; // what "/api/stats" answers, whatever the days
    QByteArray qrImage;
    // The "result" of a schedule run; null leaves it out of the reply.
    QJsonValue runResult = QStringLiteral("已提交 1 个任务");
    // How long "/api/upload" takes to answer once the file has arrived.
    int uploadDelayMs = 0;
    // Settings the engine reports as unsupported for every publish.
    QStringList publishWarnings;
    // When set, requests that do not carry it in both token headers are refused with 401.
    QString requiredToken;

    // Every publish batch received, in order.
    QList<QJsonObject> publishes;
    // Every file received by "/api/upload".
    struct Upload
    {
        QString fileName;        // as the part header gave it, escapes kept
        QByteArray disposition;  // the whole part header line
        QByteArray contentType;
        QByteArray content;
        QString path;            // where the fake "stored" it
    };
    QList<Upload> received;

    // Seeding helpers; each returns the stored object's index.
    int addAccount(const QString &platform, const QString &account, bool valid = true,
                   const QString &nickname = {});
    int addTask(const QString &platform, const QString &account, const QString &status,
                const QString &kind = QStringLiteral("publish"), const QString &title = {});
    int addUpload(const QString &name, const QString &kind = QStringLiteral("video"), const QString &title = {});
    int addSchedule(const QString &name, bool enabled = true, const QString &lastResult = {});
    int addTemplate(const QString &name, const QStringList &tags = {}, int useCount = 0);

    QJsonObject *findTask(const QString &id);
    QJsonObject *findAccount(const QString &platform, const QString &account);
    void setTaskStatus(const QString &id, const QString &status, const QString &message = {});

    // Answers the next `times` requests of a method and path ("*" for any method) with the reply.
    void failNext(const QByteArray &method, const QString &path, Reply reply, int times = 1);
    // The same with an error status and, when not empty, a "detail".
    void failNext(const QByteArray &method, const QString &path, int status, const QString &detail = {},
                  int times = 1);

    static Reply detail(int status, const QString &text);

protected:
    Reply fallback(const RecordedRequest &request) override;

private:
    struct Failure
    {
        QByteArray method;
        QString path;
        Reply reply;
        int remaining;
    };
    Reply route(const RecordedRequest &request, const QStringList &segments);
    Reply upload(const RecordedRequest &request);
    QString newId(const char *prefix);
    QJsonObject newTask(const QString &platform, const QString &account, const QString &kind,
                        const QString &status, const QString &title);

    QList<Failure> m_failures;
    int m_nextId = 1;
};
