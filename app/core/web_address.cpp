/*
 * Parses http and https addresses, absolute or relative to a base, into WebAddress parts, and href
 * writes them back. A Reader walks the input once, each stage (scheme, authority, path, query,
 * fragment) calling the next with the shared position p and the address built so far. Characters
 * are percent-escaped by part, hosts become lower-case ASCII, dotted-decimal IPv4 or compressed
 * IPv6, and dot segments are resolved. Any failure gives nullopt.
 */
#include "core/web_address.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr char32_t kEnd = 0xFFFFFFFF;

bool isAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isHex(char32_t c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Meant only for characters that pass isHex; OR-ing 0x20 lower-cases a letter, so 'F' and 'f' both
// give 15.
int hexValue(char32_t c) { return isDigit(c) ? int(c - '0') : int((c | 0x20) - 'a' + 10); }

// The sets of characters escaped in each part; every one holds the controls and all beyond "~".
enum class Part { fragment, query, path, userinfo };

bool escaped(char32_t c, Part part)
{
    if (c < 0x20 || c > 0x7e)
        return true;
    auto among = [c](const char *set) { return c != 0 && std::char_traits<char>::find(set, std::char_traits<char>::length(set), char(c)); };
    switch (part) {
    case Part::fragment: return among(" \"<>`");
    case Part::query: return among(" \"#<>'");
    case Part::path: return among(" \"#<>?`{}");
    case Part::userinfo: return among(" \"#<>?`{}/:;=@[\\]^|");
    }
    return false;
}

// Escapes a character as the percent-encoded bytes of its UTF-8 form, in upper-case hex: a space
// gives %20 and U+00E9 gives %C3%A9.
void append(QString &out, char32_t c, Part part)
{
    if (!escaped(c, part)) {
        out += QChar(char16_t(c));
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (const char byte : QString::fromUcs4(&c, 1).toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        out += u'%';
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 15]);
    }
}

QString encoded(const std::u32string &text, Part part)
{
    QString out;
    for (const char32_t c : text)
        append(out, c, part);
    return out;
}

int defaultPort(const QString &scheme) { return scheme == u"https" ? 443 : 80; }

// One part of a numeric IPv4 host: decimal, octal after "0", hexadecimal after "0x". Values past 2^32
// are capped, which the caller refuses anyway.
std::optional<std::uint64_t> ipv4Number(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    int radix = 10;
    // "0x1F" reads as 31 and "017" as 15; a lone "0" stays decimal, and a bare "0x" reads as 0
    // because no digits follow.
    if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        s = s.mid(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == u'0') {
        s = s.mid(1);
        radix = 8;
    }
    std::uint64_t n = 0;
    for (const QChar ch : s) {
        const char32_t c = ch.unicode();
        const bool ok = radix == 16 ? isHex(c) : (isDigit(c) && int(c - '0') < radix);
        if (!ok)
            return std::nullopt;
        n = n * radix + hexValue(c);
        // Capping keeps n from overflowing on long inputs while staying above any value the caller
        // accepts.
        if (n > (std::uint64_t(1) << 40))
            n = std::uint64_t(1) << 40;
    }
    return n;
}

// Decides whether the host is taken as IPv4: after one trailing dot is dropped, the last label
// must be all digits or a valid ipv4Number. "example.com" is not; "a.0x10" is, and must then pass
// ipv4.
bool endsInNumber(const QString &domain)
{
    QStringList parts = domain.split(u'.');
    if (parts.last().isEmpty()) {
        if (parts.size() == 1)
            return false;
        parts.removeLast();
    }
    const QString &last = parts.last();
    if (!last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) { return isDigit(c.unicode()); }))
        return true;
    return ipv4Number(last).has_value();
}

std::optional<QString> ipv4(const QString &domain)
{
    QStringList parts = domain.split(u'.');
    if (parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast();
    if (parts.size() > 4)
        return std::nullopt;
    QList<std::uint64_t> numbers;
    for (const QString &part : parts) {
        const auto n = ipv4Number(part);
        if (!n)
            return std::nullopt;
        numbers << *n;
    }
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    // With n parts the last must stay below 2^(8*(5-n)): 2^32 for one part, 2^16 for three.
    if (numbers.last() >= (std::uint64_t(1) << (8 * (5 - numbers.size()))))
        return std::nullopt;
    std::uint64_t address = numbers.last();
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 255).arg((address >> 8) & 255).arg(address & 255);
}

// Reads the inside of brackets into eight 16-bit pieces; compress is the piece index where a "::"
// stands, and each "::" takes one zero piece at that index.
std::optional<QString> ipv6(const std::u32string &in)
{
    std::array<std::uint16_t, 8> a{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) { return i < in.size() ? in[i] : kEnd; };
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != kEnd) {
        if (piece == 8)
            return std::nullopt;
        if (at(p) == ':') {
            if (compress >= 0)
                return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // At most four hex digits form a piece; a fifth is left unread and fails below.
        while (length < 4 && isHex(at(p))) {
            value = value * 16 + hexValue(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // The last 32 bits written as an IPv4 address.
            if (length == 0 || piece > 6)
                return std::nullopt;
            // Goes back over the digits just read and takes them again as decimal; four numbers of
            // 0 to 255, without leading zeros, fill two pieces at two bytes each.
            p -= length;
            int seen = 0;
            while (at(p) != kEnd) {
                if (seen > 0) {
                    if (at(p) != '.' || seen >= 4)
                        return std::nullopt;
                    ++p;
                }
                if (!isDigit(at(p)))
                    return std::nullopt;
                int number = -1;
                while (isDigit(at(p))) {
                    const int d = int(at(p) - '0');
                    if (number == 0)
                        return std::nullopt; // no leading zero
                    number = number < 0 ? d : number * 10 + d;
                    if (number > 255)
                        return std::nullopt;
                    ++p;
                }
                a[piece] = std::uint16_t(a[piece] * 0x100 + number);
                if (++seen == 2 || seen == 4)
                    ++piece;
            }
            if (seen != 4)
                return std::nullopt;
            break;
        }
        // A colon ending the text, as in "1:", fails; a second colon is read as "::" in the next
        // turn.
        if (at(p) == ':') {
            if (at(++p) == kEnd)
                return std::nullopt;
        } else if (at(p) != kEnd) {
            return std::nullopt;
        }
        a[piece++] = std::uint16_t(value);
    }
    // The pieces read after the "::" move to the end and zeros fill the gap: "1::2" reads as 1, 0,
    // 2 and becomes 1, 0, 0, 0, 0, 0, 0, 2. Without a "::" exactly eight pieces are needed.
    if (compress >= 0) {
        int swaps = piece - compress;
        for (piece = 7; piece != 0 && swaps > 0; --piece, --swaps)
            std::swap(a[piece], a[compress + swaps - 1]);
    } else if (piece != 8) {
        return std::nullopt;
    }

    // Written out with the first longest run of two or more zero pieces left out.
    int best = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && a[j] == 0)
            ++j;
        // Strict > keeps the first of equal runs, and bestLength starting at 1 means a single zero
        // is never shortened: 1,0,0,2,0,0,0,3 gives [1:0:0:2::3].
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    QString out = QStringLiteral("[");
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            // Only a run at the start writes both colons; elsewhere the piece before has already
            // written one, and a run reaching the end leaves a trailing "::".
            out += i == 0 ? QStringLiteral("::") : QStringLiteral(":");
            i += bestLength - 1;
            continue;
        }
        out += QString::number(a[i], 16);
        if (i != 7)
            out += u':';
    }
    return out + u']';
}

// A label written "xn--" must be a punycode form that reads back to itself.
bool validAce(const QString &ascii)
{
    for (const QString &label : ascii.split(u'.')) {
        if (!label.startsWith(QLatin1String("xn--")))
            continue;
        const QString unicode = QUrl::fromAce(label.toLatin1(), QUrl::IgnoreIDNWhitelist);
        // An empty decoding, one equal to the label, or one that does not encode back to the same
        // letters refuses the host.
        if (unicode.isEmpty() || unicode == label || QString::fromLatin1(QUrl::toAce(unicode, QUrl::IgnoreIDNWhitelist)) != label)
            return false;
    }
    return true;
}

// Brackets mean IPv6. Otherwise percent escapes are decoded, the domain is made lower-case ASCII
// (punycode for non-ASCII text), checked for forbidden characters and, when it ends in a number,
// converted as IPv4.
std::optional<QString> host(const std::u32string &in)
{
    if (!in.empty() && in.front() == '[') {
        if (in.back() != ']')
            return std::nullopt;
        return ipv6(in.substr(1, in.size() - 2));
    }
    // Escapes decoded, then the domain in ASCII.
    QByteArray bytes;
    const QByteArray raw = QString::fromUcs4(in.data(), qsizetype(in.size())).toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A "%" counts as an escape only with two hex digits after it; otherwise it is kept as it
        // is.
        if (raw[i] == '%' && i + 2 < raw.size() && isHex(uchar(raw[i + 1])) && isHex(uchar(raw[i + 2]))) {
            bytes += char(hexValue(uchar(raw[i + 1])) * 16 + hexValue(uchar(raw[i + 2])));
            i += 2;
        } else {
            bytes += raw[i];
        }
    }
    const QString domain = QString::fromUtf8(bytes);
    bool plain = true;
    for (const QChar c : domain)
        plain = plain && c.unicode() < 0x80;
    QString ascii;
    if (plain) {
        ascii = domain.toLower();
        if (!validAce(ascii))
            return std::nullopt;
    } else {
        ascii = QString::fromLatin1(QUrl::toAce(domain, QUrl::IgnoreIDNWhitelist));
        if (!validAce(ascii))
            return std::nullopt;
    }
    if (ascii.isEmpty())
        return std::nullopt;
    for (const QChar ch : ascii) {
        const char16_t c = ch.unicode();
        if (c <= 0x20 || c == 0x7f || QStringView(u"#%/:<>?@[\\]^|").contains(ch))
            return std::nullopt;
    }
    // "foo.256" ends in a number but fails ipv4, so the host is refused rather than kept as a
    // name.
    if (endsInNumber(ascii))
        return ipv4(ascii);
    return ascii;
}

bool singleDot(const QString &s)
{
    // Segments are compared after path escaping, which leaves "." and "%" alone, so "%2E" matches
    // in either case.
    return s == u"." || s.compare(QLatin1String("%2e"), Qt::CaseInsensitive) == 0;
}

bool doubleDot(const QString &s)
{
    static const QStringList kForms{QStringLiteral(".."), QStringLiteral(".%2e"), QStringLiteral("%2e."),
                                    QStringLiteral("%2e%2e")};
    for (const QString &form : kForms)
        if (s.compare(form, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

class Reader
{
public:
    // base is held by reference; in parse the Reader lives only within the call, while the
    // argument does too.
    Reader(std::u32string in, const std::optional<WebAddress> &base) : in(std::move(in)), base(base) {}

    std::optional<WebAddress> read()
    {
        if (!scheme())
            return std::nullopt;
        return ok ? std::optional<WebAddress>(url) : std::nullopt;
    }

private:
    std::u32string in;
    const std::optional<WebAddress> &base;
    std::size_t p = 0;
    WebAddress url;
    bool ok = true;

    char32_t at(std::size_t i) const { return i < in.size() ? in[i] : kEnd; }
    static bool slash(char32_t c) { return c == '/' || c == '\\'; }
    bool fail()
    {
        ok = false;
        return false;
    }

    // A scheme is a letter followed by letters, digits, "+", "-" or ".", up to a colon. Only http
    // and https are accepted, so "localhost:8080" fails even with a base, because "localhost" is
    // read as the scheme.
    bool scheme()
    {
        std::size_t i = 0;
        if (isAsciiAlpha(at(0))) {
            while (isAsciiAlpha(at(i)) || isDigit(at(i)) || at(i) == '+' || at(i) == '-' || at(i) == '.')
                ++i;
        }
        if (i == 0 || at(i) != ':') {
            // No scheme: relative to the base.
            if (!base)
                return fail();
            url.scheme = base->scheme;
            p = 0;
            return relative();
        }
        url.scheme = QString::fromUcs4(in.data(), qsizetype(i)).toLower();
        if (url.scheme != u"http" && url.scheme != u"https")
            return fail();
        p = i + 1;
        if (base && base->scheme == url.scheme && !(at(p) == '/' && at(p + 1) == '/'))
            return relative();
        return authority();
    }

    // "//h" replaces the authority, "/x" keeps it with a new path, "?q" and "#f" keep the base
    // path, an empty rest copies path and query but not the fragment, and other text replaces the
    // base path's last segment: base /a/b with "c" gives /a/c.
    bool relative()
    {
        if (slash(at(p))) {
            ++p;
            if (slash(at(p)))
                return authority();
            copyAuthority();
            return path();
        }
        copyAuthority();
        url.path = base->path;
        url.query = base->query;
        if (at(p) == '?') {
            url.query = QString();
            ++p;
            return query();
        }
        if (at(p) == '#') {
            url.fragment = QString();
            ++p;
            return fragment();
        }
        if (at(p) != kEnd) {
            // The base's query was copied above; a relative path drops it, and path() sets a new
            // one only if "?" follows.
            url.query.reset();
            if (!url.path.isEmpty())
                url.path.removeLast();
            return path();
        }
        return true;
    }

    void copyAuthority()
    {
        url.username = base->username;
        url.password = base->password;
        url.host = base->host;
        url.port = base->port;
    }

    bool authority()
    {
        while (slash(at(p)))
            ++p;
        std::size_t end = p;
        while (at(end) != kEnd && !slash(at(end)) && at(end) != '?' && at(end) != '#')
            ++end;
        // Userinfo ends at the last "@" in the authority; its first ":" splits name from password,
        // both escaped with the userinfo set: "a:b:c@h" gives name a and password b%3Ac.
        const std::size_t atSign = in.rfind(U'@', end == 0 ? 0 : end - 1);
        std::size_t hostStart = p;
        if (atSign != std::u32string::npos && atSign >= p && atSign < end) {
            const std::u32string info = in.substr(p, atSign - p);
            const std::size_t colon = info.find(U':');
            url.username = encoded(info.substr(0, colon), Part::userinfo);
            if (colon != std::u32string::npos)
                url.password = encoded(info.substr(colon + 1), Part::userinfo);
            hostStart = atSign + 1;
        }
        // The host ends at a colon outside brackets; the port follows.
        std::size_t colon = std::u32string::npos;
        bool bracket = false;
        for (std::size_t i = hostStart; i < end; ++i) {
            if (in[i] == '[')
                bracket = true;
            else if (in[i] == ']')
                bracket = false;
            else if (in[i] == ':' && !bracket) {
                colon = i;
                break;
            }
        }
        const std::size_t hostEnd = colon == std::u32string::npos ? end : colon;
        if (hostEnd == hostStart)
            return fail();
        const std::optional<QString> h = host(in.substr(hostStart, hostEnd - hostStart));
        if (!h)
            return fail();
        url.host = *h;
        // A colon with nothing after it sets no port; a default port (80 for http, 443 for https)
        // is stored as -1 and so is not written by href.
        if (colon != std::u32string::npos && colon + 1 < end) {
            int port = 0;
            for (std::size_t i = colon + 1; i < end; ++i) {
                if (!isDigit(in[i]))
                    return fail();
                port = port * 10 + int(in[i] - '0');
                if (port > 65535)
                    return fail();
            }
            url.port = port == defaultPort(url.scheme) ? -1 : port;
        }
        p = end;
        if (slash(at(p)))
            ++p;
        return path();
    }

    bool path()
    {
        QString segment;
        for (;; ++p) {
            const char32_t c = at(p);
            if (c == kEnd || slash(c) || c == '?' || c == '#') {
                // A ".." removes the last segment and a "." is dropped; at the end of the path
                // either leaves an empty segment, so "/a/b/.." gives /a/ and "/a/." gives /a/.
                if (doubleDot(segment)) {
                    if (!url.path.isEmpty())
                        url.path.removeLast();
                    if (!slash(c))
                        url.path.append(QString());
                } else if (singleDot(segment)) {
                    if (!slash(c))
                        url.path.append(QString());
                } else {
                    url.path.append(segment);
                }
                segment.clear();
                if (c == '?') {
                    url.query = QString();
                    ++p;
                    return query();
                }
                if (c == '#') {
                    url.fragment = QString();
                    ++p;
                    return fragment();
                }
                if (c == kEnd)
                    return true;
            } else {
                append(segment, c, Part::path);
            }
        }
    }

    bool query()
    {
        QString out;
        for (; at(p) != kEnd && at(p) != '#'; ++p)
            append(out, at(p), Part::query);
        url.query = out;
        if (at(p) == '#') {
            url.fragment = QString();
            ++p;
            return fragment();
        }
        return true;
    }

    bool fragment()
    {
        QString out;
        // The fragment takes everything left, any further "#" included.
        for (; at(p) != kEnd; ++p)
            append(out, at(p), Part::fragment);
        url.fragment = out;
        return true;
    }
};

} // namespace

// Userinfo is written only when name or password is set, the ":" only with a password; each path
// segment gets its own "/", and a query or fragment that is set but empty still writes its "?" or
// "#".
QString WebAddress::href() const
{
    QString out = scheme + QStringLiteral("://");
    if (!username.isEmpty() || !password.isEmpty()) {
        out += username;
        if (!password.isEmpty())
            out += u':' + password;
        out += u'@';
    }
    out += host;
    if (port >= 0)
        out += u':' + QString::number(port);
    for (const QString &segment : path)
        out += u'/' + segment;
    if (query)
        out += u'?' + *query;
    if (fragment)
        out += u'#' + *fragment;
    return out;
}

std::optional<WebAddress> WebAddress::parse(const QString &input, const std::optional<WebAddress> &base)
{
    // Controls and blanks at the ends go, tabs and line breaks anywhere.
    std::u32string in;
    for (const char32_t c : input.toUcs4())
        if (c != '\t' && c != '\n' && c != '\r')
            in += c;
    std::size_t from = 0, to = in.size();
    // Trimming removes every code point up to 0x20, space included, from both ends; inner spaces
    // stay and are escaped later.
    while (from < to && in[from] <= 0x20)
        ++from;
    while (to > from && in[to - 1] <= 0x20)
        --to;
    return Reader(in.substr(from, to - from), base).read();
}
