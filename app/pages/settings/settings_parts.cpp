/*
 * Builds the pieces the settings sections share. They are a plain section card, a help card per
 * section filled from a fixed table of three tips each, and a layout that stacks a section's card
 * over its help card. There are also a label–value row and small helpers for the log font, clock
 * times and the version. The log and phone sections call place at the end of their constructors,
 * passing their own position in the navigation as the help index.
 */
#include "pages/settings/settings_parts.h"

#include "start/core/config.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_divider.h"
#include "ui/lz_icon.h"
#include "ui/lz_section_title.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Tip
{
    const char *title;
    const char *text;
};

// One help card's heading and exactly three tips; helpCard reads all three.
struct Help
{
    const char *title;
    Tip tips[3];
};

// Indexed by section number, in the same order as the navigation.
const Help kHelp[6] = {
    {"引擎连不上怎么办",
     {{"先看这里", "地址填 http://127.0.0.1:8765，端口被占用就换 8766。"},
      {"自己起一次", "客户端目录里有「启动网关.bat」，双击看窗口报什么错。"},
      {"代理要先关掉", "本机开着 Clash 之类，回环地址也要走直连，客户端已自动处理。"}}},
    {"开机自启与常驻",
     {{"开机自启", "开启后登录 Windows 就拉起客户端，右下角出现托盘图标。"},
      {"最小化到托盘", "关掉窗口不退出程序，引擎和定时队列会继续跑。"},
      {"彻底退出", "托盘右键「退出」，客户端和引擎一起停。"}}},
    {"账号与登录态",
     {{"登录态存在哪", "存在本机引擎的 data 目录，不上传服务器。"},
      {"登出会怎样", "只清这台电脑的 cookies，不影响云端账号。"},
      {"多账号", "同一个平台可以挂多个号，发布时逐个勾选。"}}},
    {"手机与电脑配对",
     {{"同一局域网", "手机和电脑连同一个 Wi-Fi，配对码才连得上。"},
      {"配对码有效期", "5 分钟，过期重新生成一次即可。"},
      {"连不上怎么办", "先用手机浏览器打开电脑的 IP:8765 看看通不通。"}}},
    {"客户端信息",
     {{"版本号", "客户端、手机端、引擎三处版本必须一致才能发布。"},
      {"更新方式", "直接装新版覆盖安装，配置和登录态都保留。"},
      {"安装位置", "固定在 D://qorlab-client，换目录要先卸载旧版。"}}},
    {"日志怎么用",
     {{"看什么", "连不上引擎时先看最后 20 行，通常是端口被占用。"},
      {"日志位置", "本机 AppData 下的客户端目录，按天切分。"},
      {"反馈问题", "把最近一段日志复制出来，比截图有用。"}}},
};

} // namespace

LzCard *SettingsParts::card()
{
    auto *c = new LzCard(nullptr, {.padding = QMargins(18, 16, 18, 18)});
    c->body()->setSpacing(0);
    // A top-aligned layout is placed at its size hint, which is too short once text wraps; these
    // cards are always exactly as tall as their content.
    c->body()->setAlignment({});
    return c;
}

QWidget *SettingsParts::helpCard(int section, QWidget *extra)
{
    // The section is clamped to 0..5, so an out-of-range index shows the first or last help card
    // instead of reading past the table.
    const Help &help = kHelp[qBound(0, section, 5)];
    LzCard *c = card();
    QVBoxLayout *col = c->body();
    col->setSpacing(0);
    col->addWidget(new LzSectionTitle(QString::fromUtf8(help.title), QStringLiteral("help_outline")));
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        // Only the tips after the first get a 10 px gap above them.
        row->setContentsMargins(0, i == 0 ? 0 : 10, 0, 0);
        row->setSpacing(0);
        auto *title = new LzText(QString::fromUtf8(help.tips[i].title),
                                 {.size = 12.5, .weight = 600, .color = QColor::fromRgba(Lz::kSecondaryText)});
        // The fixed 92 px title column lines up the texts of all three tips.
        title->setFixedWidth(92);
        row->addWidget(title, 0, Qt::AlignTop);
        row->addWidget(
            new LzText(QString::fromUtf8(help.tips[i].text),
                       {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.5}),
            1, Qt::AlignTop);
        col->addLayout(row);
    }
    // When extra is given, it goes between the tips and the divider; place passes none.
    if (extra) {
        col->addSpacing(14);
        col->addWidget(extra);
    }
    col->addSpacing(14);
    col->addWidget(new LzDivider);
    col->addSpacing(12);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(6);
    foot->addWidget(new LzIcon(QStringLiteral("school"), 14, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignTop);
    foot->addWidget(
        new LzText(QStringLiteral("还有问题就去社区交流里搜关键词，大部分连不上引擎的坑都有人踩过。"),
                   {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.5}),
        1);
    col->addLayout(foot);
    return c;
}

void SettingsParts::place(QWidget *owner, LzCard *card, int index)
{
    // owner gets a new layout here, so it must not have one yet. The trailing stretch keeps both
    // cards at the top when the section is taller than its content.
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    outer->addWidget(card);
    outer->addWidget(helpCard(index));
    outer->addStretch(1);
}

QWidget *SettingsParts::kv(const QString &label, const QString &value, LzBtn *action)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    auto *l = new LzText(label, {.size = 13, .color = QColor::fromRgba(Lz::kMutedText)});
    l->setFixedWidth(78);
    row->addWidget(l, 0, Qt::AlignVCenter);
    auto *v = new QLabel(value);
    v->setTextFormat(Qt::PlainText);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setFont(Lz::font(13));
    v->setWordWrap(true);
    // An ignored horizontal size makes a long value wrap within the row instead of widening it.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette pal = v->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(Lz::kText));
    v->setPalette(pal);
    v->setAccessibleName(label);
    row->addWidget(v, 1, Qt::AlignVCenter);
    if (action)
        row->addWidget(action, 0, Qt::AlignVCenter);
    return w;
}

QFont SettingsParts::mono(int px)
{
    // Consolas is used where it is installed; otherwise the Monospace style hint lets Qt pick
    // another fixed-width font.
    QFont f(QStringLiteral("Consolas"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(px);
    return f;
}

QString SettingsParts::clock(const QDateTime &t)
{
    // The time is converted to local time before formatting, e.g. a UTC time shows as the user's
    // wall-clock time.
    return t.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

QString SettingsParts::version()
{
    return QString::fromLatin1(Config::kAppVersion);
}
