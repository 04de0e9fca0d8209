/*
 * Coroutines that open addresses in the browser and report failures as error notices.
 * openConsoleFrom asks the auth service for a sign-on address and then hands it to openLinkFrom.
 * Each one holds its widget in a QPointer, because the widget may be deleted while the coroutine
 * waits.
 */
#include "ui/open_link.h"

#include "core/auth_api.h"
#include "core/launcher.h"
#include "start/core/session.h"
#include "ui/lz_toast.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

QCoro::Task<> openLinkFrom(QWidget *context, QString address)
{
    // The QPointer turns null if the widget is deleted during the await, and the notice is then
    // skipped.
    QPointer<QWidget> ctx(context);
    const bool opened = co_await openInBrowser(address);
    if (!opened && ctx)
        lzToast(ctx, QString::fromUtf8("没能唤起浏览器，链接已复制到剪贴板"), true);
}

namespace {

// Built outside the coroutine: GCC cannot take these initializer lists inside one.
QList<QPair<QString, QString>> consoleQuery()
{
    return {{QStringLiteral("next"), QStringLiteral("/console/index.php")}};
}

} // namespace

QCoro::Task<> openConsoleFrom(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    QString url;
    try {
        const Session &s = Session::I();
        const AuthApi api(s.origin());
        // Without a token, an empty string is sent.
        const QJsonObject reply = co_await api.get(QString::fromUtf8("web_sso"), consoleQuery(),
                                                   s.token().value_or(QString()));
        url = reply.value(QString::fromUtf8("url")).toString();
        // An empty address is raised as an error instead of being opened.
        if (url.isEmpty())
            throw AuthException(QString::fromUtf8("未拿到入口地址"));
    } catch (const std::exception &e) {
        if (ctx)
            lzToast(ctx, QString::fromUtf8("打开失败：") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    // Checked again after the request, since the widget may have been deleted while it ran.
    if (!ctx)
        co_return;
    co_await openLinkFrom(ctx, url);
}
