/*
 * Hides secrets in text: maskSecret keeps a short prefix of long values, and maskLinkSecrets
 * applies it to the values of ticket and token parameters in links.
 */
#include "start/core/redact.h"

#include <QRegularExpression>

QString maskSecret(const QString &secret)
{
    if (secret.isEmpty())
        return secret;
    // Only a value longer than 8 keeps its first four characters: "abcdefghij" becomes "abcd****"
    // and "abc" becomes "****".
    return secret.left(secret.size() > 8 ? 4 : 0) + QStringLiteral("****");
}

QString maskLinkSecrets(const QString &text)
{
    if (!text.contains(u'='))
        return text;
    static const QRegularExpression re(
        QStringLiteral("([?&#](?:t|ticket|token|access_token|code)=)([^&#\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text up to the value, keeping the "?t=" part; for "a?t=123456789&b=2" the
        // result is "a?t=1234****&b=2".
        out += text.mid(last, m.capturedStart(2) - last);
        out += maskSecret(m.captured(2));
        last = m.capturedEnd(2);
    }
    out += text.mid(last);
    return out;
}
