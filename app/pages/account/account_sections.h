#pragma once

#include "core/app_api.h"
#include "core/publish_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LzCard;
class LzChip;
class LzEmpty;
class LzKeyedRows;
class LzTag;
class LzText;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

// What the account centre shows: the service's answers and the right panel's tab.
struct AccountData
{
    std::optional<AppProfile> profile;
    QList<AppOrder> orders;
    QList<AppDevice> devices;
    AppNotices notices;
    PublishState status;
    bool loading = true;
    int panel = 0; // 0 orders, 1 devices, 2 notices

    QString displayName() const;
    double balance() const;
    QString email() const;
};

// What the sections ask the page to do.
struct AccountActions
{
    std::function<void(const QString &path)> openWeb;
    std::function<void(const AppDevice &)> revoke;
    std::function<void(const AppNotice &)> read;
    std::function<void(int panel)> selectPanel;
};

// The account centre's helpers shared by its sections.
namespace AccountLook {
QString money(double v);
LzText *text(const QString &s, qreal size, QRgb color, int weight = 400, int lines = 1);
// Layouts without margins.
QHBoxLayout *hbox(QWidget *host, int spacing);
QVBoxLayout *vbox(QWidget *host, int spacing);
}

// The brand-gradient banner: the initial, name, level and mode tags and three figures.
class AccountBanner : public QWidget
{
public:
    AccountBanner();
    void apply(const AccountData &data);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LzText *m_glyph;
    LzText *m_name;
    LzTag *m_level;
    LzTag *m_mode;
    LzText *m_coin;
    LzText *m_expire;
    LzText *m_unread;
};

// "账号资料": id, expiry, balance, e-mail and phone, and the way to the web console.
class AccountProfileCard
{
public:
    explicit AccountProfileCard(const AccountActions &actions);
    LzCard *card() const { return m_card; }
    void apply(const AccountData &data);

private:
    LzCard *m_card;
    LzText *m_id;
    LzText *m_expire;
    LzText *m_coin;
    LzText *m_email;
    QWidget *m_phoneRow;
    LzText *m_phone;
};

// "账号安全": the sign-in facts with links to the web console.
class AccountSecurityCard
{
public:
    explicit AccountSecurityCard(const AccountActions &actions);
    LzCard *card() const { return m_card; }
    void apply(const AccountData &data);

private:
    LzCard *m_card;
    LzText *m_mail;
    QWidget *m_bindLink = nullptr;
    LzText *m_devices;
    LzText *m_created;
};

// The right panel: three chips over the selected tab's list of orders, devices or notices.
class AccountListPanel
{
public:
    explicit AccountListPanel(AccountActions actions);
    LzCard *card() const { return m_card; }
    void apply(const AccountData &data);
    LzKeyedRows *rows(int panel) const { return m_lists.value(panel); }

private:
    QWidget *orderRow(const AppOrder &o) const;
    QWidget *deviceRow(const AppDevice &d) const;
    QWidget *noticeRow(const AppNotice &n) const;

    AccountActions m_actions;
    LzCard *m_card;
    QList<LzChip *> m_chips;
    QStackedWidget *m_tabs;
    QList<LzKeyedRows *> m_lists;
    QList<LzEmpty *> m_empties;
    QList<QWidget *> m_notes;
};
