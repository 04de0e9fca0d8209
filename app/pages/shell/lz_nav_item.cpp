/*
 * Holds the two static navigation tables and the lookup over them. item() turns UTF-8 literals
 * into an LzNavItem, taking the plain icon as the active one when none is given. screen<Page> is
 * instantiated once per page type, giving a capture-free function that matches the Factory pointer
 * type and builds a fresh page on every call. The tables are function-local statics built on first
 * use and returned by reference, so pointers that find returns stay valid for the rest of the
 * program.
 */
#include "pages/shell/lz_nav_item.h"

#include "pages/account/account_center_page.h"
#include "pages/workspace/accounts_page.h"
#include "pages/workspace/analytics_page.h"
#include "pages/club/chat_page.h"
#include "pages/club/community_page.h"
#include "pages/workspace/content_page.h"
#include "pages/workspace/distribute_page.h"
#include "pages/club/mall_page.h"
#include "pages/club/marketing_page.h"
#include "pages/club/museum_page.h"
#include "pages/club/needs_page.h"
#include "pages/home/overview_page.h"
#include "pages/publish/publish_page.h"
#include "pages/club/resources_page.h"
#include "pages/workspace/schedule_page.h"
#include "pages/settings/settings_page.h"
#include "pages/workspace/tasks_page.h"
#include "pages/workspace/template_page.h"
#include "pages/club/tools_page.h"

namespace {

// Each instantiation is a separate ordinary function, which is what lets it convert to
// LzNavItem::Factory.
template<typename Page>
QWidget *screen()
{
    return new Page;
}

constexpr LzNavItem::Factory notBuilt = nullptr;

LzNavItem item(const char *key, const char *title, const char *icon, const char *group, LzNavItem::Factory factory,
               const char *active = nullptr)
{
    // Example: the "marketing" entry passes no active icon, so both icon and activeIcon become
    // "auto_fix_high_rounded".
    return {QString::fromUtf8(key), QString::fromUtf8(title), QString::fromUtf8(icon), QString::fromUtf8(group),
            QString::fromUtf8(active ? active : icon), factory};
}

} // namespace

const QList<LzNavItem> &LzNavItem::topItems()
{
    // Initialised once on the first call (C++ makes this initialisation thread-safe); later calls
    // return the same list.
    static const QList<LzNavItem> items{
        item("distribute", "一键发布", "bolt_rounded", "发布", screen<DistributePage>),
        item("publish", "矩阵发布", "send_outlined", "发布", screen<PublishPage>, "send_rounded"),
        item("accounts", "账号矩阵", "people_alt_outlined", "发布", screen<AccountsPage>, "people_alt_rounded"),
        item("chat", "创客聊天室", "chat_bubble_outline_rounded", "内容", screen<ChatPage>, "chat_bubble_rounded"),
        item("mall", "岚舟坊", "storefront_outlined", "交易", screen<MallPage>, "storefront_rounded"),
    };
    return items;
}

const QList<LzNavItem> &LzNavItem::sideItems()
{
    static const QList<LzNavItem> items{
        item("overview", "综合数据面板", "dashboard_outlined", "概览", screen<OverviewPage>, "dashboard_rounded"),
        item("analytics", "数据看板", "insights_outlined", "概览", screen<AnalyticsPage>, "insights_rounded"),
        item("tasks", "任务中心", "task_alt_outlined", "概览", screen<TasksPage>, "task_alt_rounded"),
        item("community", "社区交流", "forum_outlined", "内容", screen<CommunityPage>, "forum_rounded"),
        item("needs", "需求对接", "campaign_outlined", "内容", screen<NeedsPage>, "campaign_rounded"),
        item("museum", "失败博物馆", "account_balance_outlined", "内容", screen<MuseumPage>, "account_balance_rounded"),
        item("content", "内容库", "video_collection_outlined", "创作", screen<ContentPage>, "video_collection_rounded"),
        item("template", "模板库", "style_outlined", "创作", screen<TemplatePage>, "style_rounded"),
        item("schedule", "定时队列", "schedule_outlined", "创作", screen<SchedulePage>, "schedule_rounded"),
        item("marketing", "AI 营销工具箱", "auto_fix_high_rounded", "AI 工具", screen<MarketingPage>),
        item("tools", "工具流广场", "handyman_outlined", "AI 工具", screen<ToolsPage>, "handyman_rounded"),
        item("resources", "资源中心", "inventory_2_outlined", "交易", screen<ResourcesPage>, "inventory_2_rounded"),
        item("profile", "账户中心", "account_circle_outlined", "我的", screen<AccountCenterPage>, "account_circle_rounded"),
        item("settings", "设置", "settings_outlined", "我的", screen<SettingsPage>, "settings_rounded"),
    };
    return items;
}

// Searches the top list before the side list and returns a pointer into the static list; every key
// in the two tables is distinct, and an unknown or empty key yields null.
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
