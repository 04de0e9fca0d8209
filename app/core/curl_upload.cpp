/*
 * Uploads one local file as a multipart POST through libcurl, which is loaded at run time, on a
 * worker thread while the caller's coroutine awaits a QFuture. curlUploadPart checks the request
 * and gathers it into a shared Transfer. TransferThreads then starts a thread that runs run(), and
 * run() wires libcurl's callbacks to that Transfer: the file streams in through readPart and
 * seekPart, the reply comes back through writeHead and writeBody, and openSocket and closeSocket
 * record the socket so that cancel() from another thread can shut it. When the thread finishes the
 * promise, the coroutine resumes and returns the HttpResult that run() filled.
 */
#include "core/curl_upload.h"

#include "core/platform/peer_user.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QPromise>
#include <QUrl>
#include <qcoro/qcorofuture.h>

#include <curl/curl.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <thread>

namespace {

// libcurl is opened on the first upload, not when the client starts: it and the libraries it pulls in
// cost more to load than the rest of the client's start.
struct Curl
{
    // Entry points filled by load() from the library's exported symbols; the table is handed out
    // only when every one of them resolved.
    CURLcode (*global_init)(long);
    void (*global_cleanup)();
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    void (*easy_cleanup)(CURL *);
    const char *(*easy_strerror)(CURLcode);
    curl_mime *(*mime_init)(CURL *);
    curl_mimepart *(*mime_addpart)(curl_mime *);
    CURLcode (*mime_data_cb)(curl_mimepart *, curl_off_t, curl_read_callback, curl_seek_callback,
                             curl_free_callback, void *);
    CURLcode (*mime_type)(curl_mimepart *, const char *);
    CURLcode (*mime_headers)(curl_mimepart *, curl_slist *, int);
    void (*mime_free)(curl_mime *);
    curl_slist *(*slist_append)(curl_slist *, const char *);
    void (*slist_free_all)(curl_slist *);

    // Null when the library or one of its functions is missing. Thread-safe.
    static const Curl *get()
    {
        // A function-local static is initialised once even when several upload threads call at
        // once, so the library is searched and curl_global_init runs a single time; a failure
        // stays null for the rest of the process.
        static const Curl *loaded = load();
        // Stored on every call so that loadedAlready() can see the table without causing a load at
        // exit.
        s_loaded = loaded;
        return loaded;
    }
    // What get() gave, without loading the library; null when no upload has loaded it.
    static const Curl *loadedAlready() { return s_loaded; }

private:
    static inline std::atomic<const Curl *> s_loaded{nullptr};

    static const Curl *load()
    {
#ifdef Q_OS_WIN
        const QStringList names{QStringLiteral("libcurl-x64"), QStringLiteral("libcurl")};
#else
        const QStringList names{QStringLiteral("curl")};
#endif
        // Static so that the library stays mapped for the life of the process, since the bound
        // function pointers point into it.
        static QLibrary lib;
        bool opened = false;
        for (const QString &name : names) {
            // On Unix, QLibrary looks for the file carrying major version 4; on Windows, a retry
            // with the bare name follows.
            lib.setFileNameAndVersion(name, 4);
            if ((opened = lib.load()))
                break;
#ifdef Q_OS_WIN
            lib.setFileName(name);
            if ((opened = lib.load()))
                break;
#endif
        }
        if (!opened)
            return nullptr;
        static Curl c;
        bool complete = true;
        // Tracks whether every symbol resolved, so one missing function makes load() return null
        // instead of leaving a null pointer to be called later.
        auto bind = [&complete](auto &fn, const char *symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(symbol));
            complete = complete && fn;
        };
        bind(c.global_init, "curl_global_init");
        bind(c.global_cleanup, "curl_global_cleanup");
        bind(c.easy_init, "curl_easy_init");
        bind(c.easy_setopt, "curl_easy_setopt");
        bind(c.easy_perform, "curl_easy_perform");
        bind(c.easy_getinfo, "curl_easy_getinfo");
        bind(c.easy_cleanup, "curl_easy_cleanup");
        bind(c.easy_strerror, "curl_easy_strerror");
        bind(c.mime_init, "curl_mime_init");
        bind(c.mime_addpart, "curl_mime_addpart");
        bind(c.mime_data_cb, "curl_mime_data_cb");
        bind(c.mime_type, "curl_mime_type");
        bind(c.mime_headers, "curl_mime_headers");
        bind(c.mime_free, "curl_mime_free");
        bind(c.slist_append, "curl_slist_append");
        bind(c.slist_free_all, "curl_slist_free_all");
        // curl_global_init must run before any easy handle is made, and here it runs inside the
        // once-only static initialisation.
        if (!complete || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &c;
    }
};

// Wakes the transfer waiting on the socket, and makes its close a reset: what is still queued is dropped
// instead of being delivered to a peer that reads slowly.
void abortSocket(curl_socket_t s)
{
    const linger reset{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
#ifdef Q_OS_WIN
    ::shutdown(s, SD_BOTH);
#else
    ::shutdown(s, SHUT_RDWR);
#endif
}

// Closes with the platform's call, since on Windows a socket is not closed like a file descriptor.
int closeSocketHandle(curl_socket_t s)
{
#ifdef Q_OS_WIN
    return ::closesocket(s);
#else
    return ::close(s);
#endif
}

// What the transfer thread and the awaiting coroutine share.
struct Transfer
{
    // Inputs, fixed before the thread starts.
    QByteArray url;
    // Each entry is a ready "Name: value" line, already checked for line breaks.
    QList<QByteArray> headerLines;
    // Value of the part's Content-Disposition header, without the header name.
    QByteArray disposition;
    QString path;
    // Byte count taken when the upload starts; readPart sends at most this many, so a file that
    // grows meanwhile is cut at this size.
    qint64 size = 0;
    QByteArray proxy; // empty: direct
    CurlUploadOptions options;

    // Set by the coroutine when it goes away; read by the thread.
    std::atomic<bool> cancelled{false};
    // The connection's socket while it is open; cancel() shuts it down so that the transfer ends at
    // once, also while it waits for the peer to take more.
    std::mutex socketLock;
    // Guarded by socketLock; CURL_SOCKET_BAD whenever no connection is open.
    curl_socket_t socket = CURL_SOCKET_BAD;

    // May run on the caller's thread while run() is inside curl_easy_perform: the flag stops
    // onProgress and judgePeer's wait, and shutting the socket ends a blocked send or receive.
    void cancel()
    {
        cancelled = true;
        // Held so that the socket cannot be closed, and its number reused, between the check and
        // the shutdown, because closeSocket clears and closes it under the same lock.
        const std::lock_guard lock(socketLock);
        if (socket != CURL_SOCKET_BAD)
            abortSocket(socket);
    }
    // Cleared when the awaiting coroutine ends; progress reports already queued check it and then
    // do nothing.
    std::atomic<bool> listening{true};
    // Lets callbacks that only get a raw pointer make a shared_ptr that keeps the Transfer alive
    // inside a queued call.
    std::weak_ptr<Transfer> self;

    // Owned by the thread while it runs.
    QFile file;
    // Bytes handed to libcurl so far; seekPart resets it so that it matches the file position.
    qint64 read = 0;
    QString fileError;
    bool replyTooLarge = false;
    bool headTooLarge = false;
    bool peerOfOtherUser = false;
    bool peerNotTold = false;
    // Remote port seen by judgePeer, used for the message when the peer belongs to another user.
    int peerPort = 0;
    // Total size of all reply head lines, interim heads included, checked against kMaxHead.
    qint64 headBytes = 0;
    HttpResult result;
    // Time of the last queued progress report, used to space the reports out.
    std::chrono::steady_clock::time_point lastReport{};
};

// Largest amount of reply head accepted before writeHead fails the transfer.
constexpr qint64 kMaxHead = 64 * 1024;

// libcurl calls this instead of socket(). Checking cancelled under the lock means a cancel() that
// came before the connection existed still stops it, because refusing the socket makes the connect
// fail.
curl_socket_t openSocket(void *arg, curlsocktype, curl_sockaddr *address)
{
    auto *t = static_cast<Transfer *>(arg);
    const std::lock_guard lock(t->socketLock);
    if (t->cancelled)
        return CURL_SOCKET_BAD;
    t->socket = ::socket(address->family, address->socktype, address->protocol);
    return t->socket;
}

// Clears the recorded socket only when it is the one being closed, so closing some other socket of
// the transfer leaves the current one known to cancel().
int closeSocket(void *arg, curl_socket_t item)
{
    auto *t = static_cast<Transfer *>(arg);
    const std::lock_guard lock(t->socketLock);
    if (t->socket == item)
        t->socket = CURL_SOCKET_BAD;
    return closeSocketHandle(item);
}

unsigned int ipv4Of(const char *text)
{
    in_addr a{};
    return text && ::inet_pton(AF_INET, text, &a) == 1 ? ntohl(a.s_addr) : 0;
}

// Called on the connection made, before anything is sent: only a program of this user gets the request.
int judgePeer(void *arg, char *peerIp, char *localIp, int peerPort, int localPort)
{
    auto *t = static_cast<Transfer *>(arg);
    t->peerPort = peerPort;
    const peer_user::Connection ends{static_cast<unsigned short>(localPort), static_cast<unsigned short>(peerPort),
                                     ipv4Of(localIp), ipv4Of(peerIp)};
    // Waits no longer than the connect limit, counted from the moment the connection exists.
    const auto until = std::chrono::steady_clock::now() + t->options.connectLimit;
    auto step = std::chrono::milliseconds(1);
    // Polls while the answer is pending; a cancel() ends the loop and aborts the request.
    while (!t->cancelled) {
        switch (peer_user::answererOf(ends)) {
        case peer_user::Answerer::same: return CURL_PREREQFUNC_OK;
        case peer_user::Answerer::other: t->peerOfOtherUser = true; return CURL_PREREQFUNC_ABORT;
        case peer_user::Answerer::pending: break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            t->peerNotTold = true;
            break;
        }
        std::this_thread::sleep_for(step);
        // Backs off by doubling: sleeps of 1, 2, 4, 8, 16 and 32 ms, then 50 ms each until the
        // deadline.
        step = std::min(step * 2, std::chrono::milliseconds(50));
    }
    // Reached on cancel or on timeout; only the timeout sets peerNotTold, which is how run() tells
    // the two apart.
    return CURL_PREREQFUNC_ABORT;
}

size_t readPart(char *buffer, size_t size, size_t count, void *arg)
{
    auto *t = static_cast<Transfer *>(arg);
    // Never asks for more than what remains of the size fixed at the start: with size 10 and read
    // 8, a 16 KB buffer gets only 2 bytes, and once read reaches size the part ends by returning
    // 0.
    const qint64 want = qMin<qint64>(qint64(size * count), t->size - t->read);
    if (want <= 0)
        return 0;
    const qint64 n = t->file.read(buffer, want);
    // A result of 0 before the expected size means the file became shorter, and a negative value
    // is a read error; either text is kept in fileError, which run() prefers over libcurl's own
    // message.
    if (n <= 0) {
        t->fileError = QStringLiteral("无法读取文件：")
            + (n < 0 ? t->file.errorString() : QStringLiteral("文件在上传中变短了"));
        return CURL_READFUNC_ABORT;
    }
    t->read += n;
    return size_t(n);
}

int seekPart(void *arg, curl_off_t offset, int origin)
{
    auto *t = static_cast<Transfer *>(arg);
    // Only absolute seeks are served; read must follow the new position so that readPart's
    // remaining count stays right after libcurl rewinds the part.
    if (origin != SEEK_SET || !t->file.seek(offset))
        return CURL_SEEKFUNC_FAIL;
    t->read = offset;
    return CURL_SEEKFUNC_OK;
}

size_t writeBody(char *data, size_t size, size_t count, void *arg)
{
    auto *t = static_cast<Transfer *>(arg);
    const qsizetype n = qsizetype(size * count);
    // Returning a count other than n makes libcurl stop with CURLE_WRITE_ERROR, and replyTooLarge
    // lets curlText tell this case apart. With maxReply at 4194304, a body of 4190000 bytes plus a
    // 16384-byte chunk is refused.
    if (t->result.body.size() + n > t->options.maxReply) {
        t->replyTooLarge = true;
        return 0;
    }
    t->result.body.append(data, n);
    return size_t(n);
}

size_t writeHead(char *data, size_t size, size_t count, void *arg)
{
    auto *t = static_cast<Transfer *>(arg);
    const qsizetype n = qsizetype(size * count);
    t->headBytes += n;
    // Counted over every head of the reply, so many interim heads also reach the limit.
    if (t->headBytes > kMaxHead) {
        t->headTooLarge = true;
        return 0;
    }
    const QByteArray line = QByteArray(data, n).trimmed();
    // A status line starts a head: the headers of an interim reply such as 100 Continue are
    // dropped, so only the final reply's headers remain.
    if (line.startsWith("HTTP/")) {
        t->result.headers.clear(); // a new reply head: an interim one is over
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        t->result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size_t(n);
}

int onProgress(void *arg, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(arg);
    // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which is how a cancel
    // takes effect while libcurl is not blocked on the socket.
    if (t->cancelled.load())
        return 1;
    if (t->options.progress && ultotal > 0) {
        const auto now = std::chrono::steady_clock::now();
        // Reports are spaced at least 100 ms apart, except the one where everything has been sent,
        // which always goes out so that the caller sees the total reached.
        if (ulnow == ultotal || now - t->lastReport >= std::chrono::milliseconds(100)) {
            t->lastReport = now;
            // Reported on the caller's thread, and only while the caller still waits.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [keep = t->self.lock(), sent = qint64(ulnow), total = qint64(ultotal)] {
                    if (keep && keep->listening)
                        keep->options.progress(sent, total);
                },
                Qt::QueuedConnection);
        }
    }
    return 0;
}

// Turns a libcurl code into a short message for the user; connected tells a timeout during the
// exchange from one while connecting, and codes not listed fall back to libcurl's own text.
QString curlText(const Curl &curl, CURLcode code, const Transfer &t, bool connected)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return connected ? QStringLiteral("请求超时") : QStringLiteral("连接超时");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("连接被拒绝");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("找不到主机");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return QStringLiteral("连接已断开");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("服务器的回复无效");
    case CURLE_WRITE_ERROR:
        if (t.replyTooLarge)
            return QStringLiteral("引擎的回复太大（超过 %1 MB）").arg(t.options.maxReply / (1024 * 1024));
        if (t.headTooLarge)
            return QStringLiteral("服务器的回复无效");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("安全连接失败");
    default: break;
    }
    return QString::fromUtf8(curl.easy_strerror(code)); // names no address
}

// Maps libcurl failures onto Qt's network error enum; a failed connect after a connection was
// already made counts as the host closing it.
QNetworkReply::NetworkError curlError(CURLcode code, bool connected)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return QNetworkReply::TimeoutError;
    case CURLE_COULDNT_CONNECT: return connected ? QNetworkReply::RemoteHostClosedError : QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST: return QNetworkReply::HostNotFoundError;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return QNetworkReply::RemoteHostClosedError;
    case CURLE_ABORTED_BY_CALLBACK: return QNetworkReply::OperationCanceledError;
    default: return QNetworkReply::ProtocolFailure;
    }
}

void run(const std::shared_ptr<Transfer> &t)
{
    HttpResult &r = t->result;
    // The file is opened before libcurl is loaded, so a bad path fails without loading the
    // library.
    if (!t->file.open(QIODevice::ReadOnly)) {
        r.errorText = QStringLiteral("无法读取文件：") + t->file.errorString();
        r.error = QNetworkReply::UnknownContentError;
        return;
    }
    const Curl *lib = Curl::get();
    if (!lib) {
        r.errorText = QStringLiteral("无法开始上传：找不到 libcurl");
        r.error = QNetworkReply::UnknownNetworkError;
        return;
    }
    const Curl &c = *lib;
    CURL *curl = c.easy_init();
    if (!curl) {
        r.errorText = QStringLiteral("无法开始上传");
        r.error = QNetworkReply::UnknownNetworkError;
        return;
    }
    // A one-part form body whose content is pulled through readPart and rewound through seekPart,
    // with its size given up front so that libcurl need not read the file to learn it.
    curl_mime *mime = c.mime_init(curl);
    curl_mimepart *part = c.mime_addpart(mime);
    c.mime_data_cb(part, curl_off_t(t->size), readPart, seekPart, nullptr, t.get());
    c.mime_type(part, "application/octet-stream");
    curl_slist *partHeaders = c.slist_append(nullptr, ("Content-Disposition: " + t->disposition).constData());
    // The last argument hands the list over to the part, so it is freed with the mime and not
    // here.
    c.mime_headers(part, partHeaders, 1);

    curl_slist *headers = nullptr;
    for (const QByteArray &line : std::as_const(t->headerLines))
        headers = c.slist_append(headers, line.constData());
    // The engine answers at once; no waiting for a "100 Continue" first.
    headers = c.slist_append(headers, "Expect:");

    c.easy_setopt(curl, CURLOPT_URL, t->url.constData());
    c.easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Needed when libcurl runs on a worker thread, so that it does not use signals for its
    // timeouts.
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_PROXY, t->proxy.constData()); // "" goes direct, whatever the environment says
    // The "*" no-proxy list makes every host go direct.
    if (t->proxy.isEmpty())
        c.easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Only HTTP and HTTPS may be used, so a URL with another scheme fails instead of being sent.
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // limit covers the whole transfer, upload included, while connectLimit covers only the connect
    // phase.
    c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(t->options.limit.count()));
    c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t->options.connectLimit.count()));
    // A 2 MiB upload buffer lets readPart fill larger chunks per call.
    c.easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 2L * 1024 * 1024);
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, t.get());
    c.easy_setopt(curl, CURLOPT_HEADERFUNCTION, writeHead);
    c.easy_setopt(curl, CURLOPT_HEADERDATA, t.get());
    c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    c.easy_setopt(curl, CURLOPT_XFERINFODATA, t.get());
    c.easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    c.easy_setopt(curl, CURLOPT_OPENSOCKETDATA, t.get());
    c.easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    c.easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, t.get());
    // The pre-request callback runs once the connection is made and before the request is sent,
    // which is where the peer is checked.
    if (t->options.ownPeerOnly) {
        c.easy_setopt(curl, CURLOPT_PREREQDATA, t.get());
        // An older libcurl does not know this option and fails here; ownPeerOnly is then refused
        // rather than sending without the check.
        if (c.easy_setopt(curl, CURLOPT_PREREQFUNCTION, judgePeer) != CURLE_OK) {
            c.easy_cleanup(curl);
            c.mime_free(mime);
            c.slist_free_all(headers);
            r.errorText = QStringLiteral("无法开始上传：libcurl 太旧，无法确认引擎端口的主人");
            r.error = QNetworkReply::UnknownNetworkError;
            return;
        }
    }

    // Blocks this thread until the exchange ends, fails or is cancelled; every callback above runs
    // inside this call.
    const CURLcode code = c.easy_perform(curl);
    long status = 0;
    c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connectedAt = 0;
    c.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAt);
    // The connect time is 0 when no connection was made, which decides between the connect-phase
    // and exchange-phase messages.
    const bool connected = connectedAt > 0;
    // The handle goes before the mime and the header list it refers to.
    c.easy_cleanup(curl);
    c.mime_free(mime);
    c.slist_free_all(headers);

    // Any HTTP status counts as success here; a 4xx or 5xx reply is for the caller to judge.
    if (code == CURLE_OK) {
        r.status = int(status);
        return;
    }
    r.status = 0;
    // Checked first, since a cancel also surfaces as a send, receive or callback error.
    if (t->cancelled) {
        r.error = QNetworkReply::OperationCanceledError;
        r.errorText = QStringLiteral("上传已取消");
        return;
    }
    // The peer flags come before the libcurl code, because judgePeer's abort reaches run() only as
    // libcurl's generic failure code.
    if (t->peerOfOtherUser) {
        r.peerOfOtherUser = true;
        r.error = QNetworkReply::ConnectionRefusedError;
        r.errorText = otherUserPeerText(t->peerPort);
        return;
    }
    if (t->peerNotTold) {
        r.timedOut = true;
        r.error = QNetworkReply::TimeoutError;
        r.errorText = QStringLiteral("连接超时");
        return;
    }
    r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    r.error = curlError(code, connected);
    // A file read failure shows its own text, while the error kind still comes from libcurl's
    // code.
    r.errorText = !t->fileError.isEmpty() ? t->fileError : curlText(c, code, *t, connected);
}

bool holdsLineBreak(const QByteArray &value)
{
    // CR or LF could start a new header line, and NUL would cut the line short when it is passed
    // to libcurl as a C string.
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

QByteArray proxyAddress(const QList<QNetworkProxy> &proxies)
{
    if (proxies.isEmpty())
        return {};
    // Only the first proxy of the list is used.
    const QNetworkProxy &p = proxies.first();
    QByteArray scheme;
    switch (p.type()) {
    case QNetworkProxy::HttpProxy: scheme = "http"; break;
    // With socks5h, the proxy resolves the host name.
    case QNetworkProxy::Socks5Proxy: scheme = "socks5h"; break;
    // NoProxy and any other kind give an empty address, which run() turns into a direct
    // connection.
    default: return {};
    }
    QUrl u;
    u.setScheme(QString::fromLatin1(scheme));
    u.setHost(p.hostName());
    u.setPort(p.port());
    // Credentials go into the URL, and QUrl percent-encodes them in toEncoded().
    if (!p.user().isEmpty()) {
        u.setUserName(p.user());
        u.setPassword(p.password());
    }
    return u.toEncoded();
}

// The transfer threads. Each one is joined, never left running: a thread that is still ending when the
// process does keeps the per-thread state that libcurl's TLS library frees only as the thread ends.
// They are stopped and joined when the application object goes (a thread reports to it), and at exit,
// where libcurl's global state goes too.
class TransferThreads
{
public:
    // One instance for the process, made on first use; its destructor runs at exit.
    static TransferThreads &get()
    {
        static TransferThreads threads;
        return threads;
    }

    void start(std::shared_ptr<Transfer> t, QPromise<void> done)
    {
        const std::lock_guard lock(m_lock);
        // Joins threads that are already done, so the list does not grow with every upload.
        reapLocked();
        // The post routine is added once per application object, and only when one exists.
        if (!m_routineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(&TransferThreads::stopAllAtAppEnd);
            m_routineAdded = true;
        }
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // The thread holds the Transfer strongly until run() returns; the promise is finished
        // before ended is set, so the awaiting coroutine can resume before the thread is reaped.
        std::thread thread([t, done = std::move(done), ended]() mutable {
            run(t);
            done.finish();
            *ended = true;
        });
        // Only a weak reference is kept here, so a finished transfer can be freed while its thread
        // still waits to be joined.
        m_running.push_back({t, std::move(thread), std::move(ended)});
    }

    // Cancels every transfer still running and waits for its thread to end.
    void stopAll()
    {
        // Swapped out under the lock and joined outside it, so start() is not held up while
        // threads wind down.
        std::list<Running> all;
        {
            const std::lock_guard lock(m_lock);
            all.swap(m_running);
        }
        for (Running &r : all) {
            // The transfer may already be gone, in which case its thread has left run() and is
            // only joined.
            if (const std::shared_ptr<Transfer> t = r.transfer.lock())
                t->cancel();
            r.thread.join();
        }
    }

    ~TransferThreads()
    {
        stopAll();
        // Uses loadedAlready() rather than get(), so exit never loads libcurl just to clean it up;
        // global cleanup follows the joins because no handle may be in use when it runs.
        if (const Curl *curl = Curl::loadedAlready())
            curl->global_cleanup();
    }

private:
    struct Running
    {
        std::weak_ptr<Transfer> transfer;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Runs when the application object is destroyed; clearing the flag lets a later application
    // object register again.
    static void stopAllAtAppEnd()
    {
        TransferThreads &threads = get();
        threads.stopAll();
        const std::lock_guard lock(threads.m_lock);
        threads.m_routineAdded = false;
    }

    // Joins the threads that have ended.
    void reapLocked()
    {
        for (auto it = m_running.begin(); it != m_running.end();) {
            // ended is set only as the thread's last step, so the join here waits at most for the
            // thread to return.
            if (*it->ended) {
                it->thread.join();
                it = m_running.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_lock;
    std::list<Running> m_running;
    bool m_routineAdded = false;
};

// Ends the transfer when the awaiting coroutine goes away before it is done.
struct CancelOnExit
{
    std::shared_ptr<Transfer> transfer;
    QMetaObject::Connection ownerGone;
    // Runs whenever the coroutine ends after this point, also after a normal finish, when run()
    // has already returned.
    ~CancelOnExit()
    {
        // Disconnected first, which also drops the lambda's reference to the Transfer, so the
        // owner's destroyed signal cannot reach it later.
        QObject::disconnect(ownerGone);
        // Cleared before the cancel, so no progress report queued earlier reaches options.progress
        // once the caller has stopped waiting.
        transfer->listening = false;
        transfer->cancel();
    }
};

} // namespace

QCoro::Task<HttpResult> curlUploadPart(QNetworkRequest request, QString fieldName, QString fileName,
                                       QString localPath, CurlUploadOptions options)
{
    HttpCallInFlight inFlight;

    auto t = std::make_shared<Transfer>();
    // Set before the thread starts, so that onProgress can lock it.
    t->self = t;
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        // The name is checked too, since a line break in either one would split the header line.
        if (holdsLineBreak(name) || holdsLineBreak(value)) {
            HttpResult refused;
            refused.errorText = QStringLiteral("请求头含有换行，未发送");
            refused.error = QNetworkReply::ProtocolInvalidOperationError;
            // Returned before any thread is started, so nothing is connected or sent.
            co_return refused;
        }
        t->headerLines.append(name + ": " + value);
    }
    t->url = request.url().toEncoded();
    t->disposition = formDataDisposition(fieldName, fileName);
    t->path = localPath;
    t->file.setFileName(localPath);
    // Size taken now; a missing file gives 0 here and then fails when run() opens it.
    t->size = QFileInfo(localPath).size();
    // Read from options before they are moved into the Transfer.
    t->proxy = proxyAddress(options.proxies);
    t->options = std::move(options);
    // Made only after the early return above, so a refused request has nothing to cancel.
    CancelOnExit cancel{t, {}};
    if (QObject *owner = t->options.owner.data())
        cancel.ownerGone = QObject::connect(owner, &QObject::destroyed, [t] { t->cancel(); });

    QPromise<void> done;
    QFuture<void> finished = done.future();
    // Started before it is handed over; the thread's finish() then resumes the coroutine through
    // the future.
    done.start();
    TransferThreads::get().start(t, std::move(done));
    // Suspends without blocking the event loop, and resumes on the caller's thread once run() has
    // returned.
    co_await finished;
    // result is read only after finish(), which comes after the thread last wrote it.
    co_return t->result;
}
