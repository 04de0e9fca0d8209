#include "pages/lz_nav_item.h"

namespace {

LzNavItem item(const char *key, const char *title, const char *icon, const char *group, const char *active = nullptr)
{
    return {QString::fromUtf8(key), QString::fromUtf8(title), QString::fromUtf8(icon), QString::fromUtf8(group),
            QString::fromUtf8(active ? active : icon)};
}

} // namespace

const QList<LzNavItem> &LzNavItem::topItems()
{
    static const QList<LzNavItem> items{
        item("distribute", "一键发布", "bolt", "发布"),
        item("publish", "矩阵发布", "send", "发布"),
        item("accounts", "账号矩阵", "people_alt", "发布"),
        item("chat", "创客聊天室", "chat_bubble_outline", "内容", "chat_bubble"),
        item("mall", "岚舟坊", "storefront", "交易"),
    };
    return items;
}

const QList<LzNavItem> &LzNavItem::sideItems()
{
    static const QList<LzNavItem> items{
        item("overview", "综合数据面板", "dashboard", "概览"),
        item("analytics", "数据看板", "insights", "概览"),
        item("tasks", "任务中心", "task_alt", "概览"),
        item("community", "社区交流", "forum", "内容"),
        item("needs", "需求对接", "campaign", "内容"),
        item("museum", "失败博物馆", "account_balance", "内容"),
        item("content", "内容库", "video_collection", "创作"),
        item("template", "模板库", "style", "创作"),
        item("schedule", "定时队列", "schedule", "创作"),
        item("marketing", "AI 营销工具箱", "auto_fix_high", "AI 工具"),
        item("tools", "工具流广场", "handyman", "AI 工具"),
        item("resources", "资源中心", "inventory_2", "交易"),
        item("profile", "账户中心", "account_circle", "我的"),
        item("settings", "设置", "settings", "我的"),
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
