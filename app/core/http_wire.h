#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

// Writes one complete HTTP/1.1 response (status line, headers, Content-Length, body) to a socket.
// Safe to call for a socket that is already closing: nothing is written then.
void writeHttpResponse(QTcpSocket *socket, int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                       const QByteArray &body);

QByteArray httpReasonPhrase(int status);
