/*
 * Defines the app's two navigation tables, one for the top bar and one for the side bar, and a
 * lookup by key. Each entry holds a key, title, icon, group, active icon and screen factory.
 * Entries marked notBuilt carry a null factory. find searches the top items before the side items
 * and returns a pointer into a static list, or null when no key matches.
 */
#include "pages/lz_nav_item.h"

#include "pages/chat_page.h"
#include "pages/community_page.h"
#include "pages/distribute_page.h"
#include "pages/mall_page.h"
#include "pages/museum_page.h"
#include "pages/needs_page.h"

namespace {

// Each factory default-constructs its page with no parent, so the caller owns it.
template<typename Page>
QWidget *screen()
{
    return new Page;
}

// A null factory marks an entry that has no screen to build.
constexpr LzNavItem::Factory notBuilt = nullptr;

// Text is read as UTF-8 because the titles are Chinese. The active icon falls back to the normal
// icon; only the chat entry passes its own.
LzNavItem item(const char *key, const char *title, const char *icon, const char *group, LzNavItem::Factory factory,
               const char *active = nullptr)
{
    return {QString::fromUtf8(key), QString::fromUtf8(title), QString::fromUtf8(icon), QString::fromUtf8(group),
            QString::fromUtf8(active ? active : icon), factory};
}

} // namespace

const QList<LzNavItem> &LzNavItem::topItems()
{
    // A function-local static is built once, on the first call, so the returned reference and the
    // pointers from find stay valid until the program ends.
    static const QList<LzNavItem> items{
        item("distribute", "一键发布", "bolt", "发布", screen<DistributePage>),
        item("publish", "矩阵发布", "send", "发布", notBuilt),
        item("accounts", "账号矩阵", "people_alt", "发布", notBuilt),
        item("chat", "创客聊天室", "chat_bubble_outline", "内容", screen<ChatPage>, "chat_bubble"),
        item("mall", "岚舟坊", "storefront", "交易", screen<MallPage>),
    };
    return items;
}

const QList<LzNavItem> &LzNavItem::sideItems()
{
    static const QList<LzNavItem> items{
        item("overview", "综合数据面板", "dashboard", "概览", notBuilt),
        item("analytics", "数据看板", "insights", "概览", notBuilt),
        item("tasks", "任务中心", "task_alt", "概览", notBuilt),
        item("community", "社区交流", "forum", "内容", screen<CommunityPage>),
        item("needs", "需求对接", "campaign", "内容", screen<NeedsPage>),
        item("museum", "失败博物馆", "account_balance", "内容", screen<MuseumPage>),
        item("content", "内容库", "video_collection", "创作", notBuilt),
        item("template", "模板库", "style", "创作", notBuilt),
        item("schedule", "定时队列", "schedule", "创作", notBuilt),
        item("marketing", "AI 营销工具箱", "auto_fix_high", "AI 工具", notBuilt),
        item("tools", "工具流广场", "handyman", "AI 工具", notBuilt),
        item("resources", "资源中心", "inventory_2", "交易", notBuilt),
        item("profile", "账户中心", "account_circle", "我的", notBuilt),
        item("settings", "设置", "settings", "我的", notBuilt),
    };
    return items;
}

const LzNavItem *LzNavItem::find(const QString &key)
{
    for (const LzNavItem &i : topItems())
        if (i.key == key)
            return &i;
    for (const LzNavItem &i : sideItems())
        if (i.key == key)
            return &i;
    return nullptr;
}
