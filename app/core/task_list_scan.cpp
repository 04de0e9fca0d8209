/*
 * Reads the engine's task list reply, a JSON object whose "list" member is an array of task
 * objects, straight from its bytes into TaskInfo values. Scanner walks one cursor forward through
 * the body and accepts only a strict subset of JSON: keys without escapes, strict UTF-8, numbers
 * without exponents, bounded nesting, each known task field at most once. Any text outside that
 * subset makes the whole scan answer nullopt rather than a partial list.
 */
#include "core/task_list_scan.h"

#include <QString>

#include <cstring>

namespace {

// The deepest nesting skipValue enters: unknown document members start at depth 1 and unknown task
// members at 2, so a value nested deeper is refused instead of recursed into.
constexpr int kMaxDepth = 32;

// Strict UTF-8 with no overlong forms, surrogates or noncharacters; anything else is left to the JSON path.
bool plainUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // lo and hi bound the first continuation byte: E0 needs at least A0 and F0 at least 90 (no
        // overlong forms), ED at most 9F (no surrogates), F4 at most 8F (nothing past U+10FFFF).
        // ED A0 80 would be U+D800 and fails here.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            // Bytes 80 to C1 and F5 to FF never start a sequence: stray continuation bytes,
            // overlong two-byte leads, or leads beyond the Unicode range.
            return false;
        }
        // The lead byte and all extra continuation bytes must lie before end; a three-byte lead
        // with only two bytes left gives end - p = 2, which is refused.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            const unsigned char b = p[i];
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Noncharacters are U+FDD0 to U+FDEF and the last two code points of every plane, for
        // example U+1FFFF, since 0x1FFFF & 0xFFFE is 0xFFFE.
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
            return false;
        p += extra + 1;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The content of a string with escapes, decoded into out (or only checked when out is null). Surrogates,
// NUL and noncharacters are left to the JSON path.
bool unescape(const char *raw, qsizetype size, QString *out)
{
    QString s;
    if (out)
        s.reserve(size);
    // run marks the start of the stretch of plain bytes not yet copied; flush appends it, decoded
    // from UTF-8, before each escape and at the end.
    const char *p = raw, *end = raw + size, *run = raw;
    auto flush = [&](const char *upTo) {
        if (out)
            s += QString::fromUtf8(run, upTo - run);
    };
    while (p < end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        flush(p);
        // rawString always consumes the byte after a backslash, so within raw a backslash is never
        // last and *p stays in range.
        ++p;
        char16_t c = 0;
        switch (*p) {
        case '"': c = u'"'; break;
        case '\\': c = u'\\'; break;
        case '/': c = u'/'; break;
        case 'b': c = u'\b'; break;
        case 'f': c = u'\f'; break;
        case 'n': c = u'\n'; break;
        case 'r': c = u'\r'; break;
        case 't': c = u'\t'; break;
        case 'u': {
            // p points at the 'u', so the four hex digits need five bytes from p.
            if (end - p < 5)
                return false;
            int code = 0;
            for (int i = 1; i <= 4; ++i) {
                const int h = hexValue(p[i]);
                if (h < 0)
                    return false;
                code = code * 16 + h;
            }
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0xFDD0 && code <= 0xFDEF)
                || code >= 0xFFFE)
                return false;
            c = char16_t(code);
            p += 4;
            break;
        }
        default: return false;
        }
        if (out)
            s += QChar(c);
        // The next plain stretch starts right after the escape's last character.
        run = ++p;
    }
    flush(end);
    if (out)
        *out = std::move(s);
    return true;
}

// The values double as bit positions in taskObject's seen mask and as indexes into its fields
// array, so their order must match that array.
enum Field { Id, BatchId, Platform, Account, Kind, Title, Status, Message, CreatedAt, Unknown };

Field fieldOf(const char *key, qsizetype size)
{
    auto is = [&](const char *name) { return qsizetype(std::strlen(name)) == size && !std::memcmp(key, name, size); };
    // Switching on the length first means each memcmp compares only against names of that same
    // length.
    switch (size) {
    case 2: return is("id") ? Id : Unknown;
    case 4: return is("kind") ? Kind : Unknown;
    case 5: return is("title") ? Title : Unknown;
    case 6: return is("status") ? Status : Unknown;
    case 7: return is("account") ? Account : is("message") ? Message : Unknown;
    case 8: return is("batch_id") ? BatchId : is("platform") ? Platform : Unknown;
    case 10: return is("created_at") ? CreatedAt : Unknown;
    default: return Unknown;
    }
}

// Every step moves m_p only forward. After a failure the position is left wherever it stopped and
// is not used again, since the whole scan is abandoned.
class Scanner
{
public:
    explicit Scanner(const QByteArray &body) : m_p(body.constData()), m_end(body.constData() + body.size()) {}

    // Each step answers false when the text is not one this reader takes.
    bool document(QList<TaskInfo> &out)
    {
        skipSpace();
        if (!take('{'))
            return false;
        bool haveList = false;
        if (!take('}')) {
            do {
                const char *key = nullptr;
                qsizetype keySize = 0;
                if (!plainKey(&key, &keySize))
                    return false;
                if (keySize == 4 && !std::memcmp(key, "list", 4)) {
                    // A second "list" member is refused rather than choosing between the two.
                    if (haveList || !taskArray(out))
                        return false;
                    haveList = true;
                } else if (!skipValue(1)) {
                    return false;
                }
            } while (comma());
            if (!take('}'))
                return false;
        }
        skipSpace();
        // "{}" fails because no list was seen, and any bytes after the closing brace other than
        // whitespace fail too.
        return haveList && m_p == m_end;
    }

private:
    bool taskArray(QList<TaskInfo> &out)
    {
        if (!take('['))
            return false;
        // "list": [] is a success and yields an empty list, not nullopt.
        if (take(']'))
            return true;
        do {
            TaskInfo task;
            if (!taskObject(task))
                return false;
            out.append(std::move(task));
        } while (comma());
        return take(']');
    }

    bool taskObject(TaskInfo &t)
    {
        if (!take('{'))
            return false;
        QString *fields[] = {&t.id,     &t.batchId, &t.platform, &t.account,  &t.kind,
                             &t.title,  &t.status,  &t.message,  &t.createdAt};
        unsigned seen = 0;
        if (!take('}')) {
            do {
                const char *key = nullptr;
                qsizetype keySize = 0;
                if (!plainKey(&key, &keySize))
                    return false;
                const Field f = fieldOf(key, keySize);
                // continue inside a do-while jumps to its condition, so comma() still runs after
                // an unknown member is skipped.
                if (f == Unknown) {
                    if (!skipValue(2))
                        return false;
                    continue;
                }
                // A repeated known field refuses the whole reply rather than letting one copy
                // override the other.
                if (seen & (1u << f))
                    return false;
                seen |= 1u << f;
                skipSpace();
                if (m_p < m_end && *m_p == '"') {
                    if (!text(fields[f]))
                        return false;
                } else if (f == Id || !literal("null")) {
                    return false;
                }
            } while (comma());
            if (!take('}'))
                return false;
        }
        // A task object without an "id" member fails the scan.
        return seen & (1u << Id);
    }

    // An object key without escapes (an escaped one is left to the JSON path) and the colon after it.
    bool plainKey(const char **key, qsizetype *size)
    {
        bool escaped = false;
        return rawString(key, size, &escaped) && !escaped && colon();
    }

    // A string's raw bytes between the quotes, checked; whether it holds escapes.
    bool rawString(const char **start, qsizetype *size, bool *escaped)
    {
        skipSpace();
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char *begin = ++m_p;
        // high records any byte of 0x80 or above, so plainUtf8 runs only on strings that are not
        // pure ASCII.
        bool high = false;
        *escaped = false;
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                *start = begin;
                *size = m_p - begin;
                ++m_p;
                return !high || plainUtf8(reinterpret_cast<const unsigned char *>(begin),
                                          reinterpret_cast<const unsigned char *>(begin + *size));
            }
            // Raw bytes below 0x20 are not allowed inside a JSON string; they must be escaped.
            if (c < 0x20)
                return false;
            if (c >= 0x80)
                high = true;
            // The byte after a backslash is stepped over unchecked here so that \" does not end
            // the string; unescape checks the escape later.
            if (c == '\\') {
                *escaped = true;
                if (++m_p >= m_end)
                    return false;
            }
            ++m_p;
        }
        return false;
    }

    bool text(QString *out)
    {
        const char *raw = nullptr;
        qsizetype size = 0;
        bool escaped = false;
        if (!rawString(&raw, &size, &escaped))
            return false;
        if (!escaped) {
            *out = QString::fromUtf8(raw, size);
            return true;
        }
        return unescape(raw, size, out);
    }

    bool skipValue(int depth)
    {
        skipSpace();
        if (m_p >= m_end || depth > kMaxDepth)
            return false;
        switch (*m_p) {
        case '"': {
            const char *raw = nullptr;
            qsizetype size = 0;
            bool escaped = false;
            // A skipped string goes through unescape with no output, so unread members are held to
            // the same escape rules as read ones.
            return rawString(&raw, &size, &escaped) && (!escaped || unescape(raw, size, nullptr));
        }
        case '{':
            ++m_p;
            if (take('}'))
                return true;
            do {
                const char *raw = nullptr;
                qsizetype size = 0;
                bool escaped = false;
                // Keys of nested objects, unlike plainKey, may hold escapes, but these must still
                // pass unescape.
                if (!rawString(&raw, &size, &escaped) || (escaped && !unescape(raw, size, nullptr)) || !colon()
                    || !skipValue(depth + 1))
                    return false;
            } while (comma());
            return take('}');
        case '[':
            ++m_p;
            if (take(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (comma());
            return take(']');
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        // Every other leading byte is tried as a number, and number() refuses stray characters.
        default: return number();
        }
    }

    // Plain numbers only: no exponent and at most 15 digits, which every JSON reader takes alike.
    bool number()
    {
        // Examples: "-0.50" counts 3 digits and passes; "1e5" is refused; "01" takes only the "0"
        // and leaves "1", which then fails the caller's next comma or brace; a sixteen-digit
        // integer fails the final count.
        const char *begin = m_p;
        int digits = 0;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            return false;
        if (*m_p == '0') {
            ++m_p;
            ++digits;
        } else {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++digits;
            }
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            const char *fraction = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++digits;
            }
            if (m_p == fraction)
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E'))
            return false;
        return digits <= 15 && m_p > begin;
    }

    bool literal(const char *word)
    {
        const qsizetype n = qsizetype(std::strlen(word));
        // Only the word's bytes are compared, so "nullx" passes here and the trailing "x" then
        // fails the next take.
        if (m_end - m_p < n || std::memcmp(m_p, word, n))
            return false;
        m_p += n;
        return true;
    }

    void skipSpace()
    {
        // Exactly JSON's four whitespace characters; any other blank byte is left in place and
        // fails the next step.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        skipSpace();
        if (m_p >= m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool colon() { return take(':'); }
    bool comma() { return take(','); }

    const char *m_p;
    const char *m_end;
};

} // namespace

std::optional<QList<TaskInfo>> scanTaskList(const QByteArray &body)
{
    // out is filled while scanning; a scan that fails partway drops what it holds and answers
    // nullopt.
    QList<TaskInfo> out;
    Scanner scanner(body);
    if (!scanner.document(out))
        return std::nullopt;
    return out;
}
