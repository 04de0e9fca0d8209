/*
 * Keeps an in-memory engine. The constructor seeds three platforms, a fixed stats object and a
 * small PNG for QR replies, and the add* helpers append seeded records. fallback answers a request
 * in a fixed order: it first uses a queued failNext reply, then checks the token, then strips the
 * leading "api" segment and passes the decoded segments to route. route reads and changes the same
 * lists the tests seed and inspect. All ids come from one counter, so ids never repeat within an
 * instance.
 */
#include "fakes/fake_engine.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QRegularExpression>

namespace {

QString k(const char *key) { return QString::fromLatin1(key); }

// note_max is added only for platforms with notes, and title_max only when titleMax is non-zero,
// so zero leaves the key absent rather than 0.
QJsonObject platform(const char *key, const char *name, bool note, int titleMax)
{
    QJsonObject o{{k("key"), k(key)}, {k("name"), QString::fromUtf8(name)}, {k("short"), QString::fromUtf8(name)},
                  {k("color"), k("#123456")}, {k("video"), true}, {k("note"), note}, {k("thumb"), true},
                  {k("schedule"), true}};
    if (note)
        o.insert(k("note_max"), 9);
    if (titleMax)
        o.insert(k("title_max"), titleMax);
    return o;
}

// Encodes a 4×4 black image as PNG in memory, so the qr route returns real image bytes.
QByteArray tinyPng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Local time as "yyyy-MM-dd HH:mm:ss", used for created_at, login_at, last_check and last_run.
QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The default body is {"ok": true}; a passed object replaces it whole, so the login reply, for
// example, carries only task_id.
Reply ok(const QJsonObject &o = {{k("ok"), true}}) { return Reply::json(o); }

// A non-negative limit keeps only the first limit items; with tasks kept newest first, limit 2
// gives the two newest. Limit 0 gives an empty list, and -1 keeps all.
QJsonObject listOf(const QList<QJsonObject> &items, qsizetype limit = -1)
{
    QJsonArray list;
    for (const QJsonObject &o : items) {
        if (limit >= 0 && list.size() >= limit)
            break;
        list.append(o);
    }
    return QJsonObject{{k("list"), list}};
}

// Compares the key's string value and returns the first matching index, or -1 when none matches.
int indexWhere(const QList<QJsonObject> &items, const char *key, const QString &value)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].value(k(key)).toString() == value)
            return i;
    return -1;
}

} // namespace

FakeEngine::FakeEngine(QObject *parent) : FakeHttpServer(parent)
{
    // douyin has notes and no title cap, xiaohongshu has notes and title_max 20, and weibo has no
    // notes and title_max 30.
    platforms = {platform("douyin", "抖音", true, 0), platform("xiaohongshu", "小红书", true, 20),
                 platform("weibo", "微博", false, 30)};
    stats = QJsonObject{
        {k("summary"), QJsonObject{{k("total"), 12}, {k("success"), 9}, {k("failed"), 2}, {k("running"), 1},
                                   {k("today"), 3}, {k("avg_seconds"), 42}, {k("success_rate"), 75.0}}},
        {k("daily"), QJsonArray{QJsonObject{{k("date"), k("2026-12-14")}, {k("total"), 5}, {k("success"), 4},
                                            {k("failed"), 1}},
                                QJsonObject{{k("date"), k("2026-12-15")}, {k("total"), 7}, {k("success"), 5},
                                            {k("failed"), 1}}}},
        {k("by_platform"), QJsonArray{QJsonObject{{k("platform"), k("douyin")}, {k("total"), 8}, {k("success"), 6}}}},
        {k("accounts"), QJsonObject{{k("total"), 2}, {k("valid"), 1}, {k("platforms"), 1}}},
        {k("schedules"), QJsonObject{{k("total"), 1}, {k("enabled"), 1}}}};
    qrImage = tinyPng();
}

// Error replies put the message under "detail" with the given HTTP status.
Reply FakeEngine::detail(int status, const QString &text)
{
    return Reply::json(QJsonObject{{k("detail"), text}}, status);
}

QString FakeEngine::newId(const char *prefix)
{
    // One counter serves every prefix; after t1 and s2, the next template id is tpl3.
    return QString::fromLatin1(prefix) + QString::number(m_nextId++);
}

QJsonObject FakeEngine::newTask(const QString &platform, const QString &account, const QString &kind,
                                const QString &status, const QString &title)
{
    // batch_id and message start empty; publish sets batch_id afterwards.
    return QJsonObject{{k("id"), newId("t")},        {k("batch_id"), QString()}, {k("platform"), platform},
                       {k("account"), account},      {k("kind"), kind},          {k("title"), title},
                       {k("status"), status},        {k("message"), QString()},  {k("created_at"), now()}};
}

int FakeEngine::addAccount(const QString &platform, const QString &account, bool valid, const QString &nickname)
{
    accounts.append(QJsonObject{{k("platform"), platform}, {k("account"), account}, {k("nickname"), nickname},
                                {k("login_at"), now()},    {k("group"), QString()}, {k("note"), QString()},
                                {k("valid"), valid},       {k("last_check"), now()}});
    // The index holds only until accounts changes, for example after a DELETE removes an earlier
    // account.
    return int(accounts.size() - 1);
}

int FakeEngine::addTask(const QString &platform, const QString &account, const QString &status, const QString &kind,
                        const QString &title)
{
    // Prepending keeps tasks newest first, so the new task is always at index 0 and older indexes
    // shift by one.
    tasks.prepend(newTask(platform, account, kind, status, title));
    return 0;
}

int FakeEngine::addUpload(const QString &name, const QString &kind, const QString &title)
{
    // path is built from name; the uploads PATCH and DELETE routes find records by this path.
    uploads.append(QJsonObject{{k("name"), name}, {k("path"), QStringLiteral("/engine/uploads/") + name},
                               {k("kind"), kind}, {k("title"), title}, {k("size"), 1024},
                               {k("mtime"), QStringLiteral("2026-12-15 08:30")},
                               {k("tags"), QJsonArray()}, {k("note"), QString()}});
    return int(uploads.size() - 1);
}

int FakeEngine::addSchedule(const QString &name, bool enabled, const QString &lastResult)
{
    schedules.append(QJsonObject{{k("id"), newId("s")}, {k("name"), name}, {k("title"), name},
                                 {k("run_at"), k("2026-12-20 09:00")}, {k("repeat"), k("once")},
                                 {k("last_run"), QString()}, {k("last_result"), lastResult},
                                 {k("targets"), QJsonArray()}, {k("enabled"), enabled}});
    return int(schedules.size() - 1);
}

int FakeEngine::addTemplate(const QString &name, const QStringList &tags, int useCount)
{
    templates.append(QJsonObject{{k("id"), newId("tpl")}, {k("name"), name}, {k("title"), name},
                                 {k("description"), QString()}, {k("tags"), QJsonArray::fromStringList(tags)},
                                 {k("use_count"), useCount}, {k("kind"), k("video")}});
    return int(templates.size() - 1);
}

QJsonObject *FakeEngine::findTask(const QString &id)
{
    const int i = indexWhere(tasks, "id", id);
    // The pointer points into tasks and may be invalidated by any later insertion or removal
    // there.
    return i < 0 ? nullptr : &tasks[i];
}

QJsonObject *FakeEngine::findAccount(const QString &platform, const QString &account)
{
    // An account is identified by the platform and account pair, not by the account name alone.
    for (QJsonObject &o : accounts)
        if (o.value(k("platform")).toString() == platform && o.value(k("account")).toString() == account)
            return &o;
    return nullptr;
}

void FakeEngine::setTaskStatus(const QString &id, const QString &status, const QString &message)
{
    // An unknown id is ignored and changes nothing.
    if (QJsonObject *t = findTask(id)) {
        t->insert(k("status"), status);
        t->insert(k("message"), message);
    }
}

void FakeEngine::failNext(const QByteArray &method, const QString &path, Reply reply, int times)
{
    m_failures.append(Failure{method, path, std::move(reply), times});
}

void FakeEngine::failNext(const QByteArray &method, const QString &path, int status, const QString &text, int times)
{
    // An empty text gives an empty JSON object body with no detail key.
    failNext(method, path, text.isEmpty() ? Reply::json(QJsonObject(), status) : detail(status, text), times);
}

Reply FakeEngine::fallback(const RecordedRequest &request)
{
    // The earliest queued failure matching the method (or "*") and the exact path wins. times 2
    // answers two requests, then state-based answers resume. A times of 0 or less still answers
    // once before the entry is dropped.
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if ((it->method == "*" || it->method == request.method) && it->path == request.path) {
            Reply reply = it->reply;
            if (--it->remaining <= 0)
                m_failures.erase(it);
            return reply;
        }
    }
    // Failures are checked before the token, so a failNext reply reaches even a request without a
    // token. Both headers must equal requiredToken, and one wrong or missing header is enough for
    // a 401.
    if (!requiredToken.isEmpty()
        && (request.header("X-Lanzo-Token") != requiredToken.toUtf8()
            || request.header("X-QOR-Token") != requiredToken.toUtf8()))
        return detail(401, QStringLiteral("token 无效"));

    QStringList segments;
    // Each raw segment is percent-decoded separately, so an encoded slash inside an account name
    // stays within its segment.
    for (const QString &s : request.rawPath.split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
    // Paths whose first segment is not "api" are handed to the base server's handling.
    if (segments.value(0) != QLatin1String("api"))
        return FakeHttpServer::fallback(request);
    segments.removeFirst();
    return route(request, segments);
}

// Dispatches on the first segment, the segment count and the method; anything unmatched ends in
// the 404 "Not Found" detail.
Reply FakeEngine::route(const RecordedRequest &r, const QStringList &s)
{
    const QByteArray m = r.method;
    const QString head = s.value(0);
    const qsizetype n = s.size();
    const QJsonObject body = r.json();
    auto notFound = [] { return detail(404, QStringLiteral("Not Found")); };

    if (head == QLatin1String("health") && n == 1 && m == "GET")
        return Reply::json(health);
    if (head == QLatin1String("platforms") && n == 1 && m == "GET")
        return Reply::json(listOf(platforms));

    if (head == QLatin1String("accounts")) {
        if (n == 1 && m == "GET")
            return Reply::json(listOf(accounts));
        if (n == 2 && m == "POST" && (s[1] == QLatin1String("login") || s[1] == QLatin1String("check"))) {
            const QString platformKey = body.value(k("platform")).toString();
            const QString account = body.value(k("account")).toString();
            if (platformKey.isEmpty())
                return detail(422, QStringLiteral("缺少 platform"));
            // login and check both create a running task of that kind and reply with only its id;
            // accounts is not touched.
            tasks.prepend(newTask(platformKey, account, s[1], k("running"), {}));
            return ok(QJsonObject{{k("task_id"), tasks.first().value(k("id"))}});
        }
        if (n == 2 && m == "POST" && s[1] == QLatin1String("check-all")) {
            // One queued check task per account, prepended in account order, so the last account's
            // task ends up newest; count is the number of accounts.
            for (const QJsonObject &a : accounts)
                tasks.prepend(newTask(a.value(k("platform")).toString(), a.value(k("account")).toString(),
                                      k("check"), k("queued"), {}));
            return ok(QJsonObject{{k("count"), accounts.size()}});
        }
        if (n == 3) {
            // The account must exist before the method is looked at, so an unknown account gets
            // 404 for any method.
            QJsonObject *account = findAccount(s[1], s[2]);
            if (!account)
                return detail(404, QStringLiteral("账号不存在"));
            if (m == "PATCH") {
                // Only group and note are copied from the body; other keys are ignored.
                for (const char *key : {"group", "note"})
                    if (body.contains(k(key)))
                        account->insert(k(key), body.value(k(key)));
                return ok();
            }
            if (m == "DELETE") {
                // The index is the pointer's distance from the start of accounts.
                accounts.removeAt(account - accounts.data());
                return ok();
            }
        }
        return notFound();
    }

    if (head == QLatin1String("qr") && n == 1 && m == "GET") {
        // Only the presence of platform is checked; every platform gets the same image.
        if (r.queryValue(k("platform")).isEmpty())
            return detail(400, QStringLiteral("缺少 platform"));
        return Reply::text(qrImage, 200, "image/png");
    }

    if (head == QLatin1String("tasks")) {
        if (n == 1 && m == "GET") {
            bool limited = false;
            // A non-numeric limit is ignored, a negative limit keeps the whole list, and 0 gives
            // an empty list.
            const int limit = r.queryValue(k("limit")).toInt(&limited);
            return Reply::json(listOf(tasks, limited ? limit : -1));
        }
        // Every route below the list needs an existing task id first, so an unknown id gets 404
        // whatever follows it.
        QJsonObject *task = n >= 2 ? findTask(s[1]) : nullptr;
        if (!task)
            return detail(404, QStringLiteral("任务不存在"));
        if (n == 2 && m == "GET")
            return Reply::json(*task);
        if (n == 3 && s[2] == QLatin1String("log") && m == "GET") {
            const QStringList lines = taskLogs.value(s[1]);
            const int offset = std::clamp(r.queryValue(k("offset")).toInt(), 0, int(lines.size()));
            return Reply::json(QJsonObject{{k("lines"), QJsonArray::fromStringList(lines.mid(offset))},
                                           {k("offset"), lines.size()}});
        }
        if (n == 3 && s[2] == QLatin1String("retry") && m == "POST") {
            // retry puts the existing task back to queued and clears its message; no new task is
            // created.
            task->insert(k("status"), k("queued"));
            task->insert(k("message"), QString());
            return ok();
        }
        return notFound();
    }

    if (head == QLatin1String("upload") && n == 1 && m == "POST")
        return upload(r);

    if (head == QLatin1String("uploads") && n == 1) {
        if (m == "GET") {
            QJsonObject reply = listOf(uploads);
            if (!uploadDir.isEmpty())
                reply.insert(k("dir"), uploadDir);
            reply.insert(k("keep_days"), keepDays);
            return Reply::json(reply);
        }
        // Every method other than GET first needs a path query that matches a stored upload's
        // path.
        const int i = indexWhere(uploads, "path", r.queryValue(k("path")));
        if (i < 0)
            return detail(404, QStringLiteral("文件不存在"));
        if (m == "PATCH") {
            for (const char *key : {"title", "tags", "note"})
                if (body.contains(k(key)))
                    uploads[i].insert(k(key), body.value(k(key)));
            return ok();
        }
        if (m == "DELETE") {
            uploads.removeAt(i);
            return ok();
        }
        return notFound();
    }

    if (head == QLatin1String("publish") && n == 1 && m == "POST") {
        // The raw body is recorded first. Each target becomes a queued publish task carrying the
        // batch title and one shared new batch id. A target missing platform or account gets empty
        // strings.
        publishes.append(body);
        QJsonArray queued;
        const QString batch = newId("b");
        // With no targets, a batch id is still used up and the reply's tasks is empty.
        for (const QJsonValue &t : body.value(k("targets")).toArray()) {
            QJsonObject task = newTask(t[k("platform")].toString(), t[k("account")].toString(), k("publish"),
                                       k("queued"), body.value(k("title")).toString());
            task.insert(k("batch_id"), batch);
            tasks.prepend(task);
            queued.append(task);
        }
        return ok(QJsonObject{{k("ok"), true}, {k("batch_id"), batch}, {k("tasks"), queued},
                              {k("warnings"), QJsonArray::fromStringList(publishWarnings)}});
    }

    if (head == QLatin1String("schedules")) {
        if (n == 1 && m == "GET")
            return Reply::json(listOf(schedules));
        if (n == 1 && m == "POST") {
            // The body is stored as given; any id, last_run, last_result or created_at it carries
            // is overwritten.
            QJsonObject created = body;
            created.insert(k("id"), newId("s"));
            created.insert(k("last_run"), QString());
            created.insert(k("last_result"), QString());
            created.insert(k("created_at"), now());
            schedules.append(created);
            return Reply::json(created);
        }
        const int i = n >= 2 ? indexWhere(schedules, "id", s[1]) : -1;
        if (i < 0)
            return detail(404, QStringLiteral("计划不存在"));
        if (n == 2 && m == "PATCH") {
            // PATCH changes only enabled, and an absent enabled leaves the schedule as it was.
            if (body.contains(k("enabled")))
                schedules[i].insert(k("enabled"), body.value(k("enabled")));
            return ok();
        }
        if (n == 2 && m == "DELETE") {
            schedules.removeAt(i);
            return ok();
        }
        if (n == 3 && s[2] == QLatin1String("run") && m == "POST") {
            // A run sets last_run only; last_result stays as it was.
            schedules[i].insert(k("last_run"), now());
            QJsonObject reply{{k("ok"), true}};
            if (!runResult.isNull())
                reply.insert(k("result"), runResult);
            return ok(reply);
        }
        return notFound();
    }

    if (head == QLatin1String("templates")) {
        if (n == 1 && m == "GET")
            return Reply::json(listOf(templates));
        if (n == 1 && m == "POST") {
            QJsonObject created = body;
            created.insert(k("id"), newId("tpl"));
            // use_count starts at 0 even if the body sent one.
            created.insert(k("use_count"), 0);
            created.insert(k("created_at"), now());
            templates.append(created);
            return Reply::json(created);
        }
        const int i = n >= 2 ? indexWhere(templates, "id", s[1]) : -1;
        if (i < 0)
            return detail(404, QStringLiteral("模板不存在"));
        if (n == 2 && m == "DELETE") {
            templates.removeAt(i);
            return ok();
        }
        if (n == 3 && s[2] == QLatin1String("use") && m == "POST") {
            // A missing use_count reads as 0, so the first use makes it 1.
            templates[i].insert(k("use_count"), templates[i].value(k("use_count")).toInt() + 1);
            return ok();
        }
        return notFound();
    }

    // The same stats object is returned whatever the query asks.
    if (head == QLatin1String("stats") && n == 1 && m == "GET")
        return Reply::json(stats);

    return notFound();
}

// Reads only the first multipart part. It finds the boundary in Content-Type, the first delimiter,
// the blank line ending that part's headers, and the CRLF before the next delimiter. The bytes in
// between are the file.
Reply FakeEngine::upload(const RecordedRequest &r)
{
    // The boundary may be quoted; the capture stops at a quote or semicolon.
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRe.match(QString::fromLatin1(r.header("Content-Type")));
    if (!match.hasMatch())
        return detail(400, QStringLiteral("不是 multipart 请求"));
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    const qsizetype start = r.body.indexOf(delimiter);
    const qsizetype headersEnd = r.body.indexOf("\r\n\r\n", start);
    const qsizetype end = r.body.indexOf("\r\n" + delimiter, headersEnd);
    // Any missing marker makes the body count as incomplete, giving 400.
    if (start < 0 || headersEnd < 0 || end < 0)
        return detail(400, QStringLiteral("multipart 内容不完整"));

    Upload u;
    // +2 skips the CRLF after the delimiter. Lines are split on LF and trimmed, which also removes
    // each CR.
    const QByteArray headerBlock = r.body.mid(start + delimiter.size() + 2, headersEnd - start - delimiter.size() - 2);
    for (const QByteArray &line : headerBlock.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Header names are compared case-insensitively; 20 and 13 are the lengths of
        // "content-disposition:" and "content-type:".
        if (trimmed.toLower().startsWith("content-disposition:"))
            u.disposition = trimmed.mid(20).trimmed();
        else if (trimmed.toLower().startsWith("content-type:"))
            u.contentType = trimmed.mid(13).trimmed();
    }
    static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
    // The filename is taken as written between the quotes, with no unescaping; a part without a
    // filename gives an empty name and the path "/engine/uploads/".
    u.fileName = fileRe.match(QString::fromUtf8(u.disposition)).captured(1);
    // The check comes before anything is recorded, so a part not named file leaves received and
    // uploads unchanged.
    if (!u.disposition.contains("name=\"file\""))
        return detail(422, QStringLiteral("缺少 file"));
    // +4 skips the blank-line CRLFCRLF; the content stops before the CRLF that precedes the next
    // delimiter.
    u.content = r.body.mid(headersEnd + 4, end - headersEnd - 4);
    u.path = QStringLiteral("/engine/uploads/") + u.fileName;
    received.append(u);
    // A repeated file name is appended again rather than replacing the earlier record.
    uploads.append(QJsonObject{{k("name"), u.fileName}, {k("path"), u.path}, {k("kind"), k("file")},
                               {k("title"), QString()}, {k("size"), u.content.size()}});
    // received and uploads are already updated here; only the reply goes through after() with
    // uploadDelayMs.
    return ok(QJsonObject{{k("ok"), true}, {k("path"), u.path}, {k("name"), u.fileName}}).after(uploadDelayMs);
}
