/*
 * Builds a whole HTTP/1.1 response and writes it to the socket in a single write. The status line
 * takes its reason phrase from a fixed table, the caller's headers go out as they are, and
 * Content-Length comes from the body's size. Statuses 204 and 304 carry neither a length nor a
 * body.
 */
#include "core/http_wire.h"

#include <QTcpSocket>

QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Any code missing from the table still gets a phrase, so the status line always has three
    // parts.
    default: return "Status";
    }
}

void writeHttpResponse(QTcpSocket *socket, int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                       const QByteArray &body)
{
    // A null socket, or one that is not connected, gets nothing, not even a partial head.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    // For example, status 304 with body "x" sends only the status line, the headers and the blank
    // line.
    if (status != 204 && status != 304)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    if (status != 204 && status != 304)
        out += body;
    socket->write(out);
}
