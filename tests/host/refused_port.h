#pragma once

#include <QTcpSocket>

// Binds holder to the fixed loopback port without listening, so that connecting there is refused and no
// other server can take the port meanwhile. Closing connections of an earlier case may still sit on the
// port; a listener may not. False when another program has the port.
inline bool holdRefusedPort(QTcpSocket &holder, quint16 port)
{
    if (holder.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress))
        return true;
    holder.abort();
    return holder.bind(QHostAddress::LocalHost, port, QAbstractSocket::ReuseAddressHint);
}
