#include "pages/settings/settings_client.h"

#include "start/core/config.h"
#include "core/deep_link_limits.h"
#include "core/launcher.h"
#include "start/core/log.h"
#include "core/update_checker.h"
#include "core/update_watcher.h"
#include "pages/settings/settings_parts.h"
#include "ui/lz_card.h"
#include "ui/lz_btn.h"
#include "ui/lz_section_title.h"
#include "ui/lz_toast.h"
#include "ui/update_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

LzBtnOptions clientTinyGhost()
{
    return {.kind = LzBtnKind::ghost, .tiny = true};
}

// Holds the widget by QPointer, so the error toast is skipped if the page is gone when the reveal
// fails.
QCoro::Task<> revealLog(QPointer<QWidget> context)
{
    try {
        co_await revealInExplorer(Log::path());
    } catch (const std::exception &e) {
        if (context)
            lzToast(context, QString::fromUtf8(e.what()), true);
    }
}

} // namespace

SettingsClient::SettingsClient(QWidget *parent)
    : QWidget(parent),
      m_check(new LzBtn(QStringLiteral("检查更新"), nullptr, clientTinyGhost()))
{
    LzCard *card = SettingsParts::card();
    QVBoxLayout *col = card->body();
    col->addWidget(new LzSectionTitle(QStringLiteral("客户端"), QStringLiteral("computer")));
    col->addWidget(SettingsParts::kv(QStringLiteral("名称"), QString::fromUtf8(Config::kProductName)));
    col->addWidget(SettingsParts::kv(QStringLiteral("版本"), QStringLiteral("v") + SettingsParts::version(), m_check));
    auto *copy = new LzBtn(QStringLiteral("复制"), [this] {
        // With no clipboard nothing is copied, but the toast still appears.
        if (QClipboard *clip = QGuiApplication::clipboard())
            clip->setText(QStringLiteral("lanzo://login"));
        lzToast(this, QStringLiteral("已复制"));
    }, clientTinyGhost());
    col->addWidget(SettingsParts::kv(QStringLiteral("协议"), QStringLiteral("lanzo://　（网页点「在客户端打开」时唤起）"), copy));
    col->addWidget(SettingsParts::kv(
        QStringLiteral("本地桥"),
        QStringLiteral("127.0.0.1:%1　（端口被占用时自动顺延）").arg(deep_link_limits::kBridgeFirstPort)));
    auto *open = new LzBtn(QStringLiteral("打开目录"), [this] { revealLog(this); }, clientTinyGhost());
    col->addWidget(SettingsParts::kv(QStringLiteral("日志目录"), Log::path(), open));
    syncCheck();
    SettingsParts::place(this, card, 4);
}

void SettingsClient::syncCheck()
{
    m_check->setText(m_checking ? QStringLiteral("检查中…") : QStringLiteral("检查更新"));
    m_check->setLoading(m_checking);
    // While checking, the handler is cleared, so a press does nothing; checkUpdate's own guard
    // covers direct calls.
    m_check->setOnPressed(m_checking ? std::function<void()>() : [this] { checkUpdate(); });
}

QCoro::Task<> SettingsClient::checkUpdate()
{
    if (m_checking)
        co_return;
    // The widget may be destroyed during the check; after the await nothing is touched unless self
    // is still alive.
    QPointer<SettingsClient> self(this);
    m_checking = true;
    syncCheck();
    const UpdateCheck result = co_await UpdateChecker::check();
    if (!self)
        co_return;
    m_checking = false;
    syncCheck();
    // A result with no error but no desktop release falls through to the failure toast with its
    // default text.
    if (!result.error && result.desktop) {
        if (result.hasNew()) {
            // The newer release is handed to the watcher before the dialog opens.
            UpdateWatcher::I().adopt(*result.desktop);
            co_await showUpdateDialog(this, *result.desktop);
        } else {
            lzToast(this, QStringLiteral("已是最新版本 v") + SettingsParts::version());
        }
        co_return;
    }
    lzToast(this, result.error.value_or(QStringLiteral("检查更新失败")), true);
}
