#pragma once

#include "core/app_api.h"
#include "core/load_gen.h"
#include "core/publish_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LzBtn;
class LzCard;
class LzChip;
class LzEmpty;
class LzIcon;
class LzPage;
class LzTag;
class LzTap;
class LzText;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// A column of row widgets kept per item key: unchanged rows stay, changed rows are replaced, the
// others are added or removed.
class KeyedRows : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString key;
        QString signature; // the row is rebuilt only when this changes
        std::function<QWidget *()> make;
    };

    explicit KeyedRows(QWidget *parent = nullptr);
    void apply(const QList<Item> &items);
    QWidget *row(const QString &key) const { return m_rows.value(key); }
    int count() const { return int(m_rows.size()); }

private:
    QVBoxLayout *m_col;
    QHash<QString, QWidget *> m_rows;
};

// The account centre: profile, security, orders, signed-in devices and notices from the service.
class AccountCenterPage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountCenterPage(QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> openWeb(QString path);
    QCoro::Task<> revoke(AppDevice device);
    QCoro::Task<> read(AppNotice notice);

    // Phone numbers; e-mail in the profile card; e-mail in the security card.
    static QString mask(const QString &phone);
    static QString maskEmail(const QString &email);
    static QString maskMail(const QString &email);

    static constexpr int kWideFrom = 900;

    bool loading() const { return m_loading; }
    QString offlineText() const { return m_offline; }
    bool signInExpired() const { return m_expired; }
    int panel() const { return m_panel; }
    void setPanel(int panel);
    bool wide() const { return m_wide; }
    KeyedRows *rows(int panel) const;
    LzCard *offlineCard() const { return m_offlineCard; }
    LzCard *expiredCard() const { return m_expiredCard; }

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyAll();
    void applyBanner();
    void applyProfile();
    void applySecurity();
    void applyLists();
    void placeBody(bool wide);
    void fitOfflineText();
    QString displayName() const;
    double balance() const;
    QString email() const;
    QWidget *orderRow(const AppOrder &o);
    QWidget *deviceRow(const AppDevice &d);
    QWidget *noticeRow(const AppNotice &n);

    std::optional<AppProfile> m_profile;
    QList<AppOrder> m_orders;
    QList<AppDevice> m_devices;
    AppNotices m_notices;
    PublishState m_status;
    int m_panel = 0;
    bool m_loading = true;
    QString m_offline;
    bool m_expired = false;
    bool m_started = false;
    bool m_wide = true;
    LoadGen m_loads;

    LzPage *m_page = nullptr;
    LzCard *m_offlineCard = nullptr;
    LzText *m_offlineText = nullptr;
    LzCard *m_expiredCard = nullptr;
    // banner
    LzText *m_glyph = nullptr;
    LzText *m_name = nullptr;
    LzTag *m_level = nullptr;
    LzTag *m_mode = nullptr;
    LzText *m_bannerCoin = nullptr;
    LzText *m_bannerExpire = nullptr;
    LzText *m_bannerUnread = nullptr;
    // profile card
    LzCard *m_profileCard = nullptr;
    LzText *m_id = nullptr;
    LzText *m_expire = nullptr;
    LzText *m_coin = nullptr;
    LzText *m_email = nullptr;
    QWidget *m_phoneRow = nullptr;
    LzText *m_phone = nullptr;
    // security card
    LzCard *m_securityCard = nullptr;
    LzText *m_secMail = nullptr;
    QWidget *m_bindLink = nullptr;
    LzText *m_secDevices = nullptr;
    LzText *m_secCreated = nullptr;
    // right panel
    LzCard *m_panelCard = nullptr;
    QList<LzChip *> m_chips;
    QStackedWidget *m_tabs = nullptr;
    QList<KeyedRows *> m_lists;
    QList<LzEmpty *> m_empties;
    QList<QWidget *> m_notes;
    // body
    QWidget *m_body = nullptr;
    QWidget *m_wideBox = nullptr;
    QVBoxLayout *m_leftCol = nullptr;
    QScrollArea *m_narrowScroll = nullptr;
    QVBoxLayout *m_narrowCol = nullptr;
};
