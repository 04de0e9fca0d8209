/*
 * Shows a round avatar that fetches its picture over the network into a process-wide cache and
 * falls back to a letter disc. The constructor either takes a cached image or schedules load() on
 * the event loop. load() follows redirects by hand, checks each address with addressAllowed and
 * resolvesToPublic before every request, limits size and time, decodes within a side limit, scales
 * to device pixels and caches the result under the URL it was given. The destructor clears the
 * shared m_alive flag, so a coroutine that resumes afterwards returns without touching members.
 */
#include "ui/lz_avatar.h"

#include <algorithm>

#include "start/core/log.h"
#include "core/net.h"
#include "start/lz.h"

#include <QBuffer>
#include <QCache>
#include <QHostAddress>
#include <QHostInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace {

// Each request is aborted after this many milliseconds; an aborted reply still finishes, so the
// wait in load() always resumes.
constexpr int kTimeoutMs = 15000;
// A picture wider or taller than this is refused from its header size before decoding, so a small
// file cannot grow into a huge image in memory.
constexpr int kMaxSide = 4096;

// The one origin set by setTestOrigin; while it is unset (invalid), isTestOrigin matches nothing.
QUrl &testOrigin()
{
    static QUrl origin;
    return origin;
}

bool isTestOrigin(const QUrl &url)
{
    const QUrl &o = testOrigin();
    return o.isValid() && url.scheme() == o.scheme() && url.host() == o.host() && url.port() == o.port();
}

QCache<QString, QImage> &imageCache()
{
    // Shared by every avatar and keyed by the URL as given, before redirects; each insert costs 1,
    // so at most 64 images are held, and the cache owns them.
    static QCache<QString, QImage> cache(64);
    return cache;
}

// Waits for one host lookup; the lookup always answers, so the wait always ends.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    // The result comes back through a callback bound to this object, and done() fires only after
    // result is filled.
    explicit HostLookup(const QString &host)
    {
        QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            result = info;
            emit done();
        });
    }
    QHostInfo result;

signals:
    void done();
};

} // namespace

LzAvatar::LzAvatar(const QString &name, const QString &imageUrl, int size, QWidget *parent)
    : QWidget(parent), m_name(name), m_url(imageUrl), m_size(size)
{
    // Width and height are fixed to the same value, so the disc is always a circle of diameter
    // size.
    setFixedSize(size, size);
    // Falls back to the letter, so even a nameless avatar has an accessible name ("?").
    setAccessibleName(name.isEmpty() ? letter() : name);
    if (!imageUrl.isEmpty()) {
        // A cache hit shows the picture at once, without a loadFinished signal and with m_loading
        // left false.
        if (const QImage *hit = imageCache().object(imageUrl))
            m_image = *hit;
        else {
            // Started from the event loop, so that even an address refused at once reports to listeners.
            m_loading = true;
            QTimer::singleShot(0, this, [this] { load(); });
        }
    }
}

// Clearing the shared flag tells any suspended load() that the widget is gone; the coroutine holds
// its own copy of the pointer, so the flag outlives the object.
LzAvatar::~LzAvatar()
{
    *m_alive = false;
    // m_reply is a QPointer and so is null once the reply is gone; aborting finishes the reply,
    // and the awaiting load() resumes, sees the cleared flag and returns.
    if (m_reply)
        m_reply->abort();
}

QString LzAvatar::letterFor(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane keeps both halves, so the disc never shows half a pair.
    const int n = (name.size() > 1 && name[0].isHighSurrogate() && name[1].isLowSurrogate()) ? 2 : 1;
    // "alice" gives "A"; a surrogate pair is kept whole and upper-cased together.
    return name.left(n).toUpper();
}

QString LzAvatar::letter() const
{
    return letterFor(m_name);
}

void LzAvatar::setTestOrigin(const QUrl &origin)
{
    testOrigin() = origin;
}

namespace {

// An IPv4 address outside the loopback, private, link-local, shared, multicast and "this network" ranges.
bool publicV4(quint32 v4)
{
    const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
    return !(in(0x00000000, 8) || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16)
             || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10) || in(0xE0000000, 3));
}

} // namespace

bool LzAvatar::hostAllowed(const QHostAddress &address)
{
    // Qt's classifications cover both families; the checks below add the ranges these do not name,
    // such as the shared and "this network" IPv4 ranges.
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isMulticast()
        || address.isBroadcast() || address.isUniqueLocalUnicast() || address.isSiteLocal())
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // also IPv4 mapped into IPv6
    // An IPv4 address, bare or mapped into IPv6, is judged only by publicV4.
    if (isV4)
        return publicV4(v4);
    const Q_IPV6ADDR a = address.toIPv6Address();
    const auto zeros = [&a](int from, int to) { return std::all_of(a.c + from, a.c + to, [](quint8 b) { return b == 0; }); };
    // The unspecified address (all zero bytes) is refused.
    if (zeros(0, 16))
        return false;
    // Tests the unique-local and link-local prefixes again on the raw bytes.
    if ((a.c[0] & 0xFE) == 0xFC || (a.c[0] == 0xFE && (a.c[1] & 0xC0) == 0x80))
        return false;
    // Forms that carry an IPv4 address in their last four bytes: IPv4-compatible (::a.b.c.d),
    // IPv4-translated (::ffff:0:a.b.c.d) and NAT64 (64:ff9b::a.b.c.d).
    const bool compatible = zeros(0, 12);
    const bool translated = zeros(0, 8) && a.c[8] == 0xFF && a.c[9] == 0xFF && zeros(10, 12);
    const bool nat64 = a.c[0] == 0x00 && a.c[1] == 0x64 && a.c[2] == 0xFF && a.c[3] == 0x9B && zeros(4, 12);
    // The embedded address is rebuilt from bytes 12 to 15 and judged like plain IPv4, so a private
    // address wrapped in one of these forms is still refused.
    if (compatible || translated || nat64)
        return publicV4(quint32(a.c[12]) << 24 | quint32(a.c[13]) << 16 | quint32(a.c[14]) << 8 | a.c[15]);
    // Any other IPv6 address counts as public.
    return true;
}

bool LzAvatar::addressAllowed(const QUrl &url)
{
    // Only http and https pass; an invalid URL or any other scheme is refused.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    QString host = url.host().toLower();
    // Trailing dots are dropped, so "localhost." is caught by the name checks below.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return false;
    // The test origin passes before the loopback checks that would otherwise refuse it.
    if (isTestOrigin(url))
        return true;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return false;
    QHostAddress literal;
    // setAddress succeeds only for an address literal, which is judged at once.
    if (literal.setAddress(host))
        return hostAllowed(literal);
    return true; // a name: checked again once resolved
}

QCoro::Task<bool> LzAvatar::resolvesToPublic(QString host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        co_return hostAllowed(literal);
    HostLookup lookup(host);
    // Suspends until the lookup's callback emits done; lookup lives in the coroutine frame and so
    // stays alive across the wait.
    co_await qCoro(&lookup, &HostLookup::done);
    const QList<QHostAddress> addresses = lookup.result.addresses();
    // A failed lookup, or one with no addresses, counts as not public.
    if (lookup.result.error() != QHostInfo::NoError || addresses.isEmpty())
        co_return false;
    // Every resolved address must pass: one private address among public ones refuses the host.
    for (const QHostAddress &a : addresses)
        if (!hostAllowed(a))
            co_return false;
    co_return true;
}

QCoro::Task<> LzAvatar::load()
{
    // A copy of the flag kept in the coroutine frame and read after each resume; members are
    // touched only while it is true.
    const std::shared_ptr<bool> alive = m_alive;
    // The URL as given stays the cache key even when redirects change url.
    const QString source = m_url;
    m_loading = true;
    QUrl url(source, QUrl::StrictMode);
    QString failure;
    QByteArray data;

    // Each turn fetches one URL; a redirect continues with its target and every other outcome
    // breaks. With kMaxRedirects at 5, hops 0 to 5 run, so five redirects are followed and a sixth
    // fails.
    for (int hop = 0;; ++hop) {
        if (hop > kMaxRedirects) {
            failure = QStringLiteral("跳转过多");
            break;
        }
        // Checked again on every hop, so a redirect to a non-http or private address is refused.
        if (!addressAllowed(url)) {
            failure = QStringLiteral("地址不允许");
            break;
        }
        if (!isTestOrigin(url)) {
            const bool publicHost = co_await resolvesToPublic(url.host());
            // The widget may have been destroyed during the lookup.
            if (!*alive)
                co_return;
            if (!publicHost) {
                failure = QStringLiteral("地址不允许");
                break;
            }
        }
        QNetworkRequest request(url);
        // Manual redirects leave each Location to the loop, so every target goes through the
        // checks above.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = networkManager().get(request);
        // Kept so the destructor can abort the reply in flight.
        m_reply = reply;
        bool tooBig = false;
        // tooBig lives in the coroutine frame, which stays alive until the reply finishes. A
        // declared length above kMaxBytes aborts before the body downloads.
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, &tooBig] {
            if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxBytes) {
                tooBig = true;
                reply->abort();
            }
        });
        // Also stops a body sent without a length, or longer than its declared one, once it passes
        // kMaxBytes.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooBig](qint64 received, qint64) {
            if (received > kMaxBytes) {
                tooBig = true;
                reply->abort();
            }
        });
        // Bound to reply, so the timer goes away with it and never fires on a deleted reply.
        QTimer::singleShot(kTimeoutMs, reply, [reply] { reply->abort(); });
        co_await qCoro(reply).waitForFinished();
        // Deferred rather than immediate deletion, because the reply is still read below.
        reply->deleteLater();
        if (!*alive)
            co_return;
        m_reply = nullptr;
        // Zero when no HTTP status arrived, which is reported as a network error.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Checked before the status, since an aborted reply may still carry one.
        if (tooBig) {
            failure = QStringLiteral("图片过大");
            break;
        }
        // Location is resolved against the current URL, so a relative /b.png keeps the host. A 3xx
        // without Location falls through and fails as "HTTP 3xx".
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            url = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode));
            continue;
        }
        if (status != 200) {
            failure = status ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("网络错误");
            break;
        }
        data = reply->readAll();
        // Measured again on the whole body, in case no signal crossed the limit before it
        // finished.
        if (data.size() > kMaxBytes) {
            failure = QStringLiteral("图片过大");
            data.clear();
        }
        break;
    }

    QImage image;
    if (failure.isEmpty()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Reads only the header's size; an unknown size or an oversized side fails without
        // decoding.
        const QSize dims = reader.size();
        if (!dims.isValid() || dims.width() > kMaxSide || dims.height() > kMaxSide)
            failure = QStringLiteral("图片无法解码");
        else if (!reader.read(&image))
            failure = QStringLiteral("图片无法解码");
    }
    m_loading = false;
    // A decoded but null image also counts as a failure.
    if (!failure.isEmpty() || image.isNull()) {
        Log::w(QStringLiteral("avatar"), QStringLiteral("头像加载失败：") + failure);
        update();
        emit loadFinished(false);
        co_return;
    }
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels to cover the whole square while keeping the aspect ratio; paint
    // clips the overflow. At size 40 and ratio 2, a 200x100 picture becomes 160x80.
    image = image.scaled(QSize(m_size, m_size) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
    // The cache owns its own copy; m_image is a separate value.
    imageCache().insert(source, new QImage(image));
    m_image = image;
    update();
    emit loadFinished(true);
}

void LzAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shows the disc whenever m_image is null, including while loading.
    paint(p, QRectF(0, 0, m_size, m_size), letter(), m_image);
}

void LzAvatar::paint(QPainter &p, const QRectF &r, const QString &letter, const QImage &image)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(r);
    if (!image.isNull()) {
        p.setClipPath(circle, Qt::IntersectClip);
        // Logical size is pixels over the ratio; the image is centred and the circle cuts off its
        // overflow.
        const QSizeF s = QSizeF(image.size()) / image.devicePixelRatio();
        p.drawImage(QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()),
                    image);
    } else {
        p.fillPath(circle, Lz::brandGradient(r));
        // The letter is 0.4 of the diameter, at weight 600.
        p.setFont(Lz::font(0.4 * r.width(), 600));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, letter);
    }
    // Restores the caller's painter, since paint is also called with other painters.
    p.restore();
}

#include "lz_avatar.moc"
