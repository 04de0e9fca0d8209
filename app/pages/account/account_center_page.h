/*
 * Declares the account centre page, which keeps one AccountData snapshot and passes it to a
 * banner, a profile card, a security card and a three-tab list panel. The coroutines load that
 * data and carry out the panel's actions: opening a web path, revoking a device and marking a
 * notice read. placeBody takes a wide flag and arranges the body either as a wide box with a left
 * column or as a narrow scrolling column.
 */
#pragma once

#include "core/app_api.h"
#include "core/publish_records.h"
#include "core/reply_gate.h"
#include "pages/account/account_sections.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class LzCard;
class LzKeyedRows;
class LzPage;
class LzText;
class QScrollArea;
class QVBoxLayout;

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

    // While this is true, the list panel shows its spinner page instead of any tab.
    bool loading() const { return m_data.loading; }
    QString offlineText() const { return m_offline; }
    // The shown failure is an unreachable or undeployed service (else a refusal).
    bool serviceUnreachable() const { return !m_offline.isEmpty() && m_unreachable; }
    // Tab index: 0 orders, 1 devices, 2 notices. The list panel shows stacked page panel + 1,
    // because page 0 is the spinner.
    int panel() const { return m_data.panel; }
    void setPanel(int panel);
    bool wide() const { return m_wide; }
    LzKeyedRows *rows(int panel) const;
    LzCard *offlineCard() const { return m_offlineCard; }

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void noticeCards(QVBoxLayout *col);
    QWidget *body();
    void applyAll();
    void placeBody(bool wide);
    void fitOfflineText();

    AccountData m_data;
    QString m_offline;
    bool m_unreachable = false;
    bool m_started = false;
    bool m_wide = true;
    ReplyGate m_loads{ReplyGate::Mode::newest};

    LzPage *m_page = nullptr;
    LzCard *m_offlineCard = nullptr;
    LzText *m_offlineTitle = nullptr;
    LzText *m_offlineText = nullptr;
    AccountBanner *m_banner = nullptr;
    // The page owns the section objects, and each section builds its own LzCard in its
    // constructor.
    std::unique_ptr<AccountProfileCard> m_profile;
    std::unique_ptr<AccountSecurityCard> m_security;
    std::unique_ptr<AccountListPanel> m_panel;
    // body
    QWidget *m_wideBox = nullptr;
    QVBoxLayout *m_leftCol = nullptr;
    QScrollArea *m_narrowScroll = nullptr;
    QVBoxLayout *m_narrowCol = nullptr;
};
