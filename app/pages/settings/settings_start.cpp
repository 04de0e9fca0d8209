/*
 * Builds the startup-and-residency card with three switch rows, keeps their state in member flags
 * and redraws every row from those flags in sync(). load() reads the tray preferences and the
 * stored start command, while each setter is a coroutine that updates its flag, calls sync so the
 * screen changes at once, then persists through TrayPrefs or Autostart and reports with a toast.
 * Every coroutine holds a QPointer to the widget and checks it after its awaits, because the
 * screen can be deleted while it waits.
 */
#include "pages/settings/settings_start.h"

#include "core/autostart.h"
#include "start/core/config.h"
#include "core/tray_prefs.h"
#include "pages/settings/settings_parts.h"
#include "ui/lz_card.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_section_title.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_switch.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// These titles are also the keys of m_rows, so sync, switchLine and switchFor find a row only
// through the same string it was added with.
const QString kAutostart = QStringLiteral("开机自动启动");
const QString kCloseToTray = QStringLiteral("关闭窗口时收到托盘");
const QString kStartMinimized = QStringLiteral("自启动时静默进入托盘");

// Empty unless setTrayAvailableForTest installed a function; when set, trayAvailable asks it
// instead of QSystemTrayIcon.
std::function<bool()> g_trayAvailable;

bool trayAvailable()
{
    return g_trayAvailable ? g_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

SettingsStart::SettingsStart(QWidget *parent) : QWidget(parent)
{
    LzCard *card = SettingsParts::card();
    QVBoxLayout *col = card->body();
    col->addWidget(new LzSectionTitle(QStringLiteral("启动与常驻"), QStringLiteral("power_settings_new"), nullptr,
                                      QStringLiteral("本地模式要常驻才发得出去")));
    col->addWidget(new LzBanner(QStringLiteral("本地模式靠这个客户端跑自动化：电脑开着、客户端在跑，任务才发得出去。"
                                               "所以建议开启开机自启，并把关闭按钮设成收到托盘。"),
                                QStringLiteral("info"), LzTagTone::gray));
    col->addSpacing(6);
    // The switches start from the member defaults (autostart off, close to tray on, start
    // minimized off) until load brings in the stored state.
    addSwitchRow(col, kAutostart, m_autostart, [this](bool v) { setAutostart(v); });
    addSwitchRow(col, kCloseToTray, m_closeToTray, [this](bool v) { setCloseToTray(v); });
    addSwitchRow(col, kStartMinimized, m_startMinimized, [this](bool v) { setStartMinimized(v); });
    col->addSpacing(10);
    col->addWidget(new LzBanner(QStringLiteral("常驻会占用一点内存和 CPU；不发布的时候可以把「本地引擎」停掉，客户端本身很轻。"),
                                QStringLiteral("battery_charging_full"), LzTagTone::orange));
    // Runs after all three rows are added, so each m_rows.value lookup in sync finds a real row
    // rather than a default one with null pointers.
    sync();
    SettingsParts::place(this, card, 1);
}

SettingsStart::Row SettingsStart::addSwitchRow(QVBoxLayout *col, const QString &title, bool on,
                                               std::function<void(bool)> onToggle)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new LzText(title, {.size = 13.5, .weight = 500, .color = QColor::fromRgba(Lz::kText)}));
    auto *line = new LzText(QString(),
                            {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 2, .lineHeight = 1.5});
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // Page 0 is the switch and page 1 the spinner; sync selects page 1 only for the autostart row
    // while m_autostartBusy is set.
    auto *slot = new QStackedWidget;
    slot->setFixedSize(40, 22);
    auto *sw = new LzSwitch(on, std::move(onToggle));
    sw->setAccessibleName(title);
    slot->addWidget(sw);
    // The spinner stands in for the switch while it is written.
    slot->addWidget(new LzSpinnerView({.side = 16, .stroke = 2, .area = QSize(40, 22)}));
    row->addWidget(slot, 0, Qt::AlignVCenter);
    col->addLayout(row);
    const Row r{sw, slot, line};
    m_rows.insert(title, r);
    return r;
}

QString SettingsStart::switchLine(const QString &title) const
{
    return m_rows.contains(title) ? m_rows.value(title).line->text() : QString();
}

LzSwitch *SettingsStart::switchFor(const QString &title) const
{
    return m_rows.contains(title) ? m_rows.value(title).sw : nullptr;
}

// Example: "C:\Apps\lz.exe" loses its quotes, the last backslash is found at index 7, and the
// result is "…\lz.exe". A text with no backslash, or one only at index 0, comes back whole, just
// unquoted and trimmed.
QString SettingsStart::shortCommand(const QString &text)
{
    const QString plain = QString(text).remove(u'"').trimmed();
    const qsizetype slash = plain.lastIndexOf(u'\\');
    if (slash <= 0)
        return plain;
    return QStringLiteral("…") + plain.mid(slash);
}

void SettingsStart::setTrayAvailableForTest(std::function<bool()> available)
{
    g_trayAvailable = std::move(available);
}

void SettingsStart::sync()
{
    const Row a = m_rows.value(kAutostart);
    a.sw->setOn(m_autostart);
    a.slot->setCurrentIndex(m_autostartBusy ? 1 : 0);
    // With autostart on but no command known, the line falls back to the product name plus ".exe".
    a.line->setText(m_autostart ? QStringLiteral("已写入启动项：")
                                      + (m_autostartCommand.isEmpty() ? QString::fromUtf8(Config::kProductName) + QStringLiteral(".exe")
                                                                      : m_autostartCommand)
                                : QStringLiteral("登录 Windows 后自动在托盘里运行，不弹窗"));
    const Row c = m_rows.value(kCloseToTray);
    const bool tray = trayAvailable();
    // Without a tray the switch shows off and is disabled, but m_closeToTray keeps its value, so
    // the next sync with a tray shows it again.
    c.sw->setOn(m_closeToTray && tray);
    c.sw->setEnabled(tray);
    c.line->setText(tray ? QStringLiteral("点 X 不退出，继续在后台待命；要退出去托盘图标右键")
                         : QStringLiteral("这个桌面没有通知区域（托盘），点 X 会直接退出"));
    const Row m = m_rows.value(kStartMinimized);
    m.sw->setOn(m_startMinimized);
    // This line depends on m_autostart, not on the start-minimized flag itself.
    m.line->setText(m_autostart ? QStringLiteral("开机时不弹主窗口，避免开机就被挡一下")
                                : QStringLiteral("需要先开启上面的「开机自动启动」才有意义"));
}

QCoro::Task<> SettingsStart::load()
{
    QPointer<SettingsStart> self(this);
    co_await TrayPrefs::load();
    const QString raw = co_await Autostart::rawValue();
    if (!self)
        co_return;
    // Any non-empty stored command counts as autostart being on.
    m_autostart = !raw.isEmpty();
    m_autostartCommand = shortCommand(raw);
    m_closeToTray = TrayPrefs::closeToTray;
    m_startMinimized = TrayPrefs::startMinimized;
    sync();
}

QCoro::Task<> SettingsStart::setAutostart(bool on)
{
    // A second toggle while a write is in progress is dropped; the spinner covers the switch
    // meanwhile.
    if (m_autostartBusy)
        co_return;
    QPointer<SettingsStart> self(this);
    m_autostartBusy = true;
    sync();
    // TrayPrefs gets the screen's current start-minimized flag before the start entry is written.
    TrayPrefs::startMinimized = m_startMinimized;
    const QString error = co_await Autostart::setEnabled(on);
    // The switch ends on the state read back from Autostart, not on the requested one, so a failed
    // write shows what is really stored.
    const bool enabled = co_await Autostart::isEnabled();
    const QString raw = co_await Autostart::rawValue();
    if (!self)
        co_return;
    m_autostartBusy = false;
    m_autostart = enabled;
    m_autostartCommand = raw;
    sync();
    if (!error.isEmpty())
        lzToast(this, QStringLiteral("设置失败：") + error, true);
    else
        lzToast(this, on ? QStringLiteral("已设为开机启动") : QStringLiteral("已取消开机启动"));
}

QCoro::Task<> SettingsStart::setCloseToTray(bool on)
{
    QPointer<SettingsStart> self(this);
    // Flag, preference and screen change before the save is awaited; this method shows no toast
    // about a failed save.
    m_closeToTray = on;
    TrayPrefs::closeToTray = on;
    sync();
    co_await TrayPrefs::save();
    if (!self)
        co_return;
    lzToast(this, on ? QStringLiteral("已设置：关闭收进托盘") : QStringLiteral("已设置：关闭即退出"));
}

QCoro::Task<> SettingsStart::setStartMinimized(bool on)
{
    QPointer<SettingsStart> self(this);
    // Captured before the await, so the choice below follows autostart as it was at the moment of
    // the toggle.
    const bool autostart = m_autostart;
    m_startMinimized = on;
    TrayPrefs::startMinimized = on;
    sync();
    co_await TrayPrefs::save();
    // With autostart off only the preference is stored; the start entry is left alone.
    if (!autostart) {
        if (self)
            lzToast(this, on ? QStringLiteral("已记住：下次开启自启会静默进托盘") : QStringLiteral("已记住：下次开启自启会显示窗口"));
        co_return;
    }
    // The stored command follows the flag, also when the screen has gone meanwhile.
    const QString error = co_await Autostart::setEnabled(true);
    const QString raw = co_await Autostart::rawValue();
    if (!self)
        co_return;
    m_autostartCommand = raw;
    sync();
    if (!error.isEmpty())
        lzToast(this, QStringLiteral("保存失败：") + error, true);
    else
        lzToast(this, on ? QStringLiteral("开机时会安静地待在托盘") : QStringLiteral("开机时会显示主窗口"));
}
