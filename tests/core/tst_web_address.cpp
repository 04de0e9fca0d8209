/*
 * Table-driven test that WebAddress::parse, given an input and an optional base, yields an address
 * whose href matches a browser's reading, or no address where a browser refuses it. An expected
 * empty href stands for a refused parse. The rows cover scheme handling, relative resolution, host
 * decoding, IPv4 and IPv6 forms, ports, user info, path dot segments, and which characters are
 * escaped in each part. The w() helper keeps embedded NULs in the inputs.
 */
#include "core/web_address.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_web_address {

// The whole of a UTF-16 literal, NULs included.
template <qsizetype N>
QString w(const char16_t (&text)[N])
{
    // N counts the terminating NUL, so N - 1 gives the text length; for example u"a\x00b" has N =
    // 4 and yields the three characters a, NUL and b.
    return QString::fromUtf16(text, N - 1);
}

class TestWebAddress : public QObject
{
    Q_OBJECT
private slots:
    // What a browser makes of each address (the expected addresses are a browser's own reading); empty
    // where it refuses one.
    void readAsABrowserReadsIt_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("base"); // empty: none
        QTest::addColumn<QString>("href");
        QTest::newRow("scheme in capitals") << w(u"HTTP://Example.COM/a") << w(u"") << w(u"http://example.com/a");
        QTest::newRow("scheme mixed case") << w(u"hTtPs://h/") << w(u"") << w(u"https://h/");
        // ftp, file, javascript and ws are refused even when a base is given.
        QTest::newRow("ftp") << w(u"ftp://h/a") << w(u"https://h/base/") << w(u"");
        QTest::newRow("file") << w(u"file:///etc/passwd") << w(u"https://h/base/") << w(u"");
        QTest::newRow("javascript") << w(u"javascript:alert(1)") << w(u"https://h/base/") << w(u"");
        QTest::newRow("websocket") << w(u"ws://h/") << w(u"https://h/base/") << w(u"");
        QTest::newRow("no scheme, no base") << w(u"/f") << w(u"") << w(u"");
        // "https:" followed by no slashes resolves against a base of the same scheme as a relative
        // reference. With a different scheme or no base (rows 513 to 515), the rest is read as the
        // host instead.
        QTest::newRow("same scheme, no slash") << w(u"https:x") << w(u"https://h/base/") << w(u"https://h/base/x");
        QTest::newRow("same scheme, one slash") << w(u"https:/x") << w(u"https://h/base/") << w(u"https://h/x");
        QTest::newRow("same scheme, nothing after") << w(u"https:") << w(u"https://h/base/") << w(u"https://h/base/");
        QTest::newRow("same scheme, query only") << w(u"https:?q") << w(u"https://h/base/") << w(u"https://h/base/?q");
        QTest::newRow("other scheme, no slash") << w(u"https:x") << w(u"http://h/base/") << w(u"https://x/");
        QTest::newRow("other scheme, host") << w(u"http:host") << w(u"https://h/base/") << w(u"http://host/");
        QTest::newRow("no slash, no base") << w(u"https:x") << w(u"") << w(u"https://x/");
        // Any run of slashes or backslashes after the scheme is skipped before the host.
        QTest::newRow("three slashes") << w(u"https:///cdn.example/f") << w(u"https://h/base/") << w(u"https://cdn.example/f");
        QTest::newRow("four slashes") << w(u"https:////cdn.example/f") << w(u"") << w(u"https://cdn.example/f");
        QTest::newRow("backslashes for slashes") << w(u"https:\\\\cdn.example\\f\\g") << w(u"") << w(u"https://cdn.example/f/g");
        QTest::newRow("mixed slashes") << w(u"http:\\/\\/h/a") << w(u"") << w(u"http://h/a");
        // Two leading slashes take the scheme from the base and read a new host.
        QTest::newRow("two slashes, relative") << w(u"//cdn.example/f") << w(u"https://h/base/") << w(u"https://cdn.example/f");
        QTest::newRow("absolute path, relative") << w(u"/f") << w(u"https://h/base/") << w(u"https://h/f");
        QTest::newRow("relative path") << w(u"f?a=1") << w(u"https://h/base/") << w(u"https://h/base/f?a=1");
        QTest::newRow("parent, relative") << w(u"../../../f") << w(u"https://h/base/") << w(u"https://h/f");
        QTest::newRow("query, relative") << w(u"?q=1") << w(u"https://h/base/x?old") << w(u"https://h/base/x?q=1");
        QTest::newRow("fragment, relative") << w(u"#frag") << w(u"https://h/base/x?old") << w(u"https://h/base/x?old#frag");
        // Empty input gives the base with its fragment dropped, but with its query kept.
        QTest::newRow("empty, relative") << w(u"") << w(u"https://h/base/x?old#f") << w(u"https://h/base/x?old");
        QTest::newRow("host in capitals") << w(u"http://EXAMPLE.Com/") << w(u"") << w(u"http://example.com/");
        // A trailing dot stays on a name. An IPv4 host loses a single trailing dot (row 558) but
        // is kept as a name with two (row 559).
        QTest::newRow("host, trailing dot") << w(u"http://example.com./x") << w(u"") << w(u"http://example.com./x");
        QTest::newRow("host, two trailing dots") << w(u"http://example.com../x") << w(u"") << w(u"http://example.com../x");
        // Percent escapes in a host are decoded and the result is lower-cased; a bad escape, or
        // one that decodes to NUL or a blank, is refused.
        QTest::newRow("host, escaped letter") << w(u"http://%41.com/") << w(u"") << w(u"http://a.com/");
        QTest::newRow("host, escape at the end") << w(u"http://a.co%6D/f.zip") << w(u"") << w(u"http://a.com/f.zip");
        QTest::newRow("host, escape before the port") << w(u"http://a.co%6d:81/") << w(u"") << w(u"http://a.com:81/");
        QTest::newRow("host, bad escape") << w(u"http://%zz.com/") << w(u"") << w(u"");
        QTest::newRow("host, escaped NUL") << w(u"http://a%00b.com/") << w(u"") << w(u"");
        QTest::newRow("host, escaped blank") << w(u"http://a%20b.com/") << w(u"") << w(u"");
        // A NUL inside the host is refused; w() keeps it in the input so the parser really sees
        // it.
        QTest::newRow("host, NUL in a numeric one") << w(u"http://127.0.0.1\x00" u".example.cn:8765/api/status") << w(u"") << w(u"");
        QTest::newRow("host, blank") << w(u"http://a b.com/") << w(u"") << w(u"");
        QTest::newRow("host, less-than") << w(u"http://a<b.com/") << w(u"") << w(u"");
        QTest::newRow("host, caret") << w(u"http://a^b.com/") << w(u"") << w(u"");
        QTest::newRow("host, bar") << w(u"http://a|b.com/") << w(u"") << w(u"");
        QTest::newRow("host, percent") << w(u"http://a%.com/") << w(u"") << w(u"");
        // Underscore, star and empty labels are allowed in a name, while blank, '<', '^', '|' and
        // a bare '%' are refused.
        QTest::newRow("host, underscore") << w(u"http://a_b.com/") << w(u"") << w(u"http://a_b.com/");
        QTest::newRow("host, star") << w(u"http://exa*mple.com/") << w(u"") << w(u"http://exa*mple.com/");
        QTest::newRow("host, empty labels") << w(u"http://a..b/") << w(u"") << w(u"http://a..b/");
        // Non-ASCII labels become punycode. Full-width letters, digits and dots fold to ASCII, so
        // full-width digits can form an IPv4 address.
        QTest::newRow("host, non-ASCII") << w(u"http://B\u00fccher.example/") << w(u"") << w(u"http://xn--bcher-kva.example/");
        QTest::newRow("host, full-width") << w(u"http://\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0e\uff43\uff4f\uff4d/") << w(u"") << w(u"http://example.com/");
        QTest::newRow("host, full-width digits") << w(u"http://\uff11\uff12\uff17\uff0e\uff10\uff0e\uff10\uff0e\uff11/") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("host, valid punycode") << w(u"http://xn--bcher-kva.example/") << w(u"") << w(u"http://xn--bcher-kva.example/");
        // An "xn--" label that does not decode as punycode is refused.
        QTest::newRow("host, invalid punycode") << w(u"http://xn--abc.com/") << w(u"") << w(u"");
        QTest::newRow("host, empty") << w(u"http://") << w(u"") << w(u"");
        QTest::newRow("host, empty before port") << w(u"http://:80/") << w(u"") << w(u"");
        QTest::newRow("host, empty after user") << w(u"http://user@/") << w(u"") << w(u"");
        QTest::newRow("host, empty with query") << w(u"http://?q") << w(u"") << w(u"");
        QTest::newRow("IPv4, hexadecimal") << w(u"http://0x7f.1/") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("IPv4, two parts") << w(u"http://127.1/") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("IPv4, one number") << w(u"http://2130706433/") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("IPv4, octal") << w(u"http://0177.0.0.01/") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("IPv4, trailing dot") << w(u"http://127.0.0.1./") << w(u"") << w(u"http://127.0.0.1/");
        QTest::newRow("IPv4, two trailing dots") << w(u"http://127.0.0.1../") << w(u"") << w(u"http://127.0.0.1../");
        QTest::newRow("IPv4, five parts") << w(u"http://1.2.3.4.5/") << w(u"") << w(u"");
        QTest::newRow("IPv4, part too large") << w(u"http://256.0.0.1/") << w(u"") << w(u"");
        QTest::newRow("IPv4, last too large") << w(u"http://1.2.3.256/") << w(u"") << w(u"");
        // With three parts, the last one fills two bytes, so 65535 gives 255.255 and 65536
        // overflows.
        QTest::newRow("IPv4, three parts, largest") << w(u"http://1.2.65535/") << w(u"") << w(u"http://1.2.255.255/");
        QTest::newRow("IPv4, three parts, too large") << w(u"http://1.2.65536/") << w(u"") << w(u"");
        QTest::newRow("IPv4, largest") << w(u"http://4294967295/") << w(u"") << w(u"http://255.255.255.255/");
        QTest::newRow("IPv4, too large") << w(u"http://4294967296/") << w(u"") << w(u"");
        QTest::newRow("IPv4, hexadecimal too large") << w(u"http://0x100000000/") << w(u"") << w(u"");
        QTest::newRow("IPv4, very long number") << w(u"http://99999999999999999999999/") << w(u"") << w(u"");
        // "09" is not valid octal. A name whose last label looks numeric is refused, while a last
        // label of letters keeps it a name (row 574).
        QTest::newRow("IPv4, bad octal") << w(u"http://09.1/") << w(u"") << w(u"");
        QTest::newRow("IPv4, digits after a name") << w(u"http://foo.09/") << w(u"") << w(u"");
        QTest::newRow("IPv4, 0x after a name") << w(u"http://foo.0x/") << w(u"") << w(u"");
        QTest::newRow("IPv4, 0x alone") << w(u"http://0x/") << w(u"") << w(u"http://0.0.0.0/");
        QTest::newRow("IPv4, hexadecimal in capitals") << w(u"http://0XFF.0Xa.1/") << w(u"") << w(u"http://255.10.0.1/");
        QTest::newRow("IPv4, name ending in letters") << w(u"http://1.2.3.a/") << w(u"") << w(u"http://1.2.3.a/");
        QTest::newRow("IPv6, loopback") << w(u"http://[::1]/") << w(u"") << w(u"http://[::1]/");
        QTest::newRow("IPv6, long loopback") << w(u"http://[0:0::1]:80/") << w(u"") << w(u"http://[::1]/");
        QTest::newRow("IPv6, mapped IPv4") << w(u"http://[::ffff:127.0.0.1]/") << w(u"") << w(u"http://[::ffff:7f00:1]/");
        QTest::newRow("IPv6, IPv4 after compression") << w(u"http://[::127.0.0.1]/") << w(u"") << w(u"http://[::7f00:1]/");
        QTest::newRow("IPv6, full") << w(u"http://[1:2:3:4:5:6:7:8]/") << w(u"") << w(u"http://[1:2:3:4:5:6:7:8]/");
        QTest::newRow("IPv6, longest run left out") << w(u"http://[1:0:0:2:0:0:0:3]/") << w(u"") << w(u"http://[1:0:0:2::3]/");
        QTest::newRow("IPv6, first of equal runs left out") << w(u"http://[1:0:0:2:0:0:3:4]/") << w(u"") << w(u"http://[1::2:0:0:3:4]/");
        QTest::newRow("IPv6, one zero kept") << w(u"http://[1:0:2:3:4:5:6:7]/") << w(u"") << w(u"http://[1:0:2:3:4:5:6:7]/");
        QTest::newRow("IPv6, all zero") << w(u"http://[0:0:0:0:0:0:0:0]/") << w(u"") << w(u"http://[::]/");
        QTest::newRow("IPv6, capitals") << w(u"http://[FEDC:BA98::]/") << w(u"") << w(u"http://[fedc:ba98::]/");
        // More than one "::", a missing bracket, a wrong piece count, a five-digit piece, an
        // escape, a lone leading or trailing colon, and an embedded IPv4 with a leading zero,
        // fewer than four parts or an out-of-range part are all refused.
        QTest::newRow("IPv6, two compressions") << w(u"http://[1::2::3]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, unclosed") << w(u"http://[::1/") << w(u"") << w(u"");
        QTest::newRow("IPv6, leading zero in IPv4") << w(u"http://[::01.2.3.4]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, short IPv4") << w(u"http://[::1.2.3]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, IPv4 too large") << w(u"http://[::1.2.3.256]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, nine pieces") << w(u"http://[1:2:3:4:5:6:7:8:9]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, seven pieces") << w(u"http://[1:2:3:4:5:6:7]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, five digits") << w(u"http://[12345::]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, escape") << w(u"http://[::%31]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, single colon first") << w(u"http://[:1]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, trailing colon") << w(u"http://[1::2:]/") << w(u"") << w(u"");
        QTest::newRow("IPv6, with port") << w(u"http://[::1]:8765/a") << w(u"") << w(u"http://[::1]:8765/a");
        // The scheme's default port is dropped, even when written with leading zeros. An empty
        // port is dropped too. Ports above 65535 or with letters are refused.
        QTest::newRow("port, http default") << w(u"http://h:80/") << w(u"") << w(u"http://h/");
        QTest::newRow("port, https default") << w(u"https://h:443/") << w(u"") << w(u"https://h/");
        QTest::newRow("port, http on 443") << w(u"http://h:443/") << w(u"") << w(u"http://h:443/");
        QTest::newRow("port, leading zeros") << w(u"http://h:0080/") << w(u"") << w(u"http://h/");
        QTest::newRow("port, other") << w(u"http://h:8080/") << w(u"") << w(u"http://h:8080/");
        QTest::newRow("port, largest") << w(u"http://h:65535/") << w(u"") << w(u"http://h:65535/");
        QTest::newRow("port, too large") << w(u"http://h:65536/") << w(u"") << w(u"");
        QTest::newRow("port, letters") << w(u"http://h:8a/") << w(u"") << w(u"");
        QTest::newRow("port, empty") << w(u"http://h:/") << w(u"") << w(u"http://h/");
        QTest::newRow("port, before query") << w(u"http://h:81?q") << w(u"") << w(u"http://h:81/?q");
        // The first colon splits user from password, and later colons in the password become %3A.
        // With two at signs, the last one ends the user info and the earlier one becomes %40.
        QTest::newRow("userinfo, blank and colons") << w(u"http://us er:pa:ss@h/") << w(u"") << w(u"http://us%20er:pa%3Ass@h/");
        QTest::newRow("userinfo, two at signs") << w(u"http://a@b@h/") << w(u"") << w(u"http://a%40b@h/");
        // Empty user info is dropped, but a password without a user is kept.
        QTest::newRow("userinfo, empty") << w(u"http://@h/") << w(u"") << w(u"http://h/");
        QTest::newRow("userinfo, empty with colon") << w(u"http://:@h/") << w(u"") << w(u"http://h/");
        QTest::newRow("userinfo, password only") << w(u"http://:pw@h/") << w(u"") << w(u"http://:pw@h/");
        QTest::newRow("path, empty") << w(u"http://h") << w(u"") << w(u"http://h/");
        // "." and ".." segments are resolved, including their escaped forms %2e and %2E. The path
        // never rises above the root, and dots inside a segment are kept.
        QTest::newRow("path, dots") << w(u"http://h/a/./b/../c") << w(u"") << w(u"http://h/a/c");
        QTest::newRow("path, escaped dots") << w(u"http://h/a/%2e/b/%2E%2e/c/.%2E/d") << w(u"") << w(u"http://h/a/d");
        QTest::newRow("path, dots at the end") << w(u"http://h/a/b/..") << w(u"") << w(u"http://h/a/");
        QTest::newRow("path, dot at the end") << w(u"http://h/a/b/.") << w(u"") << w(u"http://h/a/b/");
        QTest::newRow("path, above the root") << w(u"http://h/../../a") << w(u"") << w(u"http://h/a");
        QTest::newRow("path, dots inside a segment") << w(u"http://h/a..b/.c/d.") << w(u"") << w(u"http://h/a..b/.c/d.");
        QTest::newRow("path, backslashes") << w(u"http://h\\a\\b") << w(u"") << w(u"http://h/a/b");
        QTest::newRow("path, blank") << w(u"http://h/a b") << w(u"") << w(u"http://h/a%20b");
        // In the path, '^', '|', '[', ']' and the other listed marks stay as written, while
        // backtick, braces, double quote, '<' and '>' are escaped.
        QTest::newRow("path, kept marks") << w(u"http://h/a^b|c[d]e!$&'()*+,;=:@~") << w(u"") << w(u"http://h/a^b|c[d]e!$&'()*+,;=:@~");
        QTest::newRow("path, escaped marks") << w(u"http://h/a`b{c}d\"e<f>g") << w(u"") << w(u"http://h/a%60b%7Bc%7Dd%22e%3Cf%3Eg");
        // Non-ASCII text is written as UTF-8 escapes in upper-case hex. Existing escapes are kept
        // as written, lower case and %2F included, and a stray '%' is left alone.
        QTest::newRow("path, non-ASCII") << w(u"http://h/\u6587\u4ef6/\u00fc") << w(u"") << w(u"http://h/%E6%96%87%E4%BB%B6/%C3%BC");
        QTest::newRow("path, valid escapes kept") << w(u"http://h/%41%7e%2F%2b") << w(u"") << w(u"http://h/%41%7e%2F%2b");
        QTest::newRow("path, stray percent") << w(u"http://h/100%/a%zz/%4") << w(u"") << w(u"http://h/100%/a%zz/%4");
        QTest::newRow("path, control and DEL") << w(u"http://h/a\x01" u"b\x7f" u"c") << w(u"") << w(u"http://h/a%01b%7Fc");
        // A lone surrogate becomes U+FFFD, escaped as its UTF-8 bytes EF BF BD.
        QTest::newRow("path, lone surrogate") << w(u"http://h/a\xd800" u"b") << w(u"") << w(u"http://h/a%EF%BF%BDb");
        QTest::newRow("path, no-break space") << w(u"http://h/a\u00a0") << w(u"") << w(u"http://h/a%C2%A0");
        // The query escapes the single quote, unlike the path, and keeps backtick, braces, '^' and
        // '|'.
        QTest::newRow("query, marks") << w(u"http://h/?a'b\"c<d>e`f{g}h^i|j") << w(u"") << w(u"http://h/?a%27b%22c%3Cd%3Ee`f{g}h^i|j");
        QTest::newRow("query, signed") << w(u"https://h/f?sig=ab%2Bcd%3D&n=50%off") << w(u"") << w(u"https://h/f?sig=ab%2Bcd%3D&n=50%off");
        QTest::newRow("query, blank and non-ASCII") << w(u"http://h/?q=\u4e2d \u6587") << w(u"") << w(u"http://h/?q=%E4%B8%AD%20%E6%96%87");
        QTest::newRow("query, question marks") << w(u"http://h/a?b?c") << w(u"") << w(u"http://h/a?b?c");
        QTest::newRow("query, empty") << w(u"http://h/a?") << w(u"") << w(u"http://h/a?");
        QTest::newRow("query, backslash kept") << w(u"http://h/f?p=a\\b") << w(u"") << w(u"http://h/f?p=a\\b");
        // The fragment keeps the single quote, braces and a second '#', but escapes the backtick.
        QTest::newRow("fragment, marks") << w(u"http://h/#a'b\"c<d>e`f{g}h#i") << w(u"") << w(u"http://h/#a'b%22c%3Cd%3Ee%60f{g}h#i");
        QTest::newRow("fragment, empty") << w(u"http://h/#") << w(u"") << w(u"http://h/#");
        QTest::newRow("fragment, backslash kept") << w(u"http://h/f#c\\d") << w(u"") << w(u"http://h/f#c\\d");
        // Controls and blanks at either end are stripped, while tabs and line breaks are removed
        // anywhere in the input (row 639).
        QTest::newRow("blanks and controls at the ends") << w(u"\x01" u" \x1f" u"http://h/f \x00" u"\x1f" u" ") << w(u"") << w(u"http://h/f");
        QTest::newRow("tab and line breaks inside") << w(u"ht\x09" u"tp://ex\x0a" u"ample.com/a\x0d" u"\x0a" u"b?c\x09" u"d#e\x0a" u"f") << w(u"") << w(u"http://example.com/ab?cd#ef");
        // A no-break space is not stripped, so the input no longer starts with a scheme and is
        // escaped as a relative path.
        QTest::newRow("no-break space first") << w(u"\u00a0https://h/") << w(u"https://h/base/") << w(u"https://h/base/%C2%A0https://h/");
        // Input of blanks and a tab only strips to empty and so resolves to the base.
        QTest::newRow("blank") << w(u" \x09" u" ") << w(u"https://h/base/") << w(u"https://h/base/");
    }
    void readAsABrowserReadsIt()
    {
        QFETCH(QString, input);
        QFETCH(QString, base);
        QFETCH(QString, href);
        std::optional<WebAddress> against;
        // The base is parsed first and must itself succeed, so a refused base cannot pass as "no
        // base".
        if (!base.isEmpty()) {
            against = WebAddress::parse(base);
            QVERIFY(against);
        }
        const std::optional<WebAddress> got = WebAddress::parse(input, against);
        // A refused parse compares as an empty string, matching the empty href of refusing rows.
        QCOMPARE(got ? got->href() : QString(), href);
    }
};

LZ_TEST_GUILESS_MAIN(TestWebAddress)
} // namespace tst_web_address
#include "tst_web_address.moc"
