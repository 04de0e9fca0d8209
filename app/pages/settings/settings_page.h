#pragma once

#include <QList>
#include <QWidget>

class LzHoverTile;
class QScrollArea;
class SettingsAccount;
class SettingsClient;
class SettingsEngine;
class SettingsLog;
class SettingsPhone;
class SettingsStart;

// The settings screen: six sections behind a section navigation, vertical on a wide body and a
// strip of pills above it on a narrow one.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    int section() const { return m_section; }
    void setSection(int index);
    // The row under the page heading that holds the navigation and the section.
    QWidget *body() const { return m_body; }
    bool verticalNav() const;
    // The section titles, in order.
    static QStringList sectionTitles();

    SettingsEngine *engine() const { return m_engine; }
    SettingsStart *start() const { return m_start; }
    SettingsAccount *account() const { return m_account; }
    SettingsPhone *phone() const { return m_phone; }
    SettingsClient *client() const { return m_client; }
    SettingsLog *log() const { return m_log; }

    static constexpr int kVerticalNavWidth = 880;
    static constexpr int kNavWidth = 196;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *verticalNavigation();
    QWidget *pillStrip();
    void applyWidth(int bodyWidth);

    int m_section = 0;
    bool m_shown = false;
    QWidget *m_body;
    QWidget *m_vnav = nullptr;
    QWidget *m_strip = nullptr;
    QList<LzHoverTile *> m_rows;
    QList<QWidget *> m_pills;
    QScrollArea *m_scroll;
    QList<QWidget *> m_holders;
    SettingsEngine *m_engine;
    SettingsStart *m_start;
    SettingsAccount *m_account;
    SettingsPhone *m_phone;
    SettingsClient *m_client;
    SettingsLog *m_log;
};
