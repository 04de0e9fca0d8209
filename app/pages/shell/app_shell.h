#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class SideBar;
class TopBar;
class QHBoxLayout;

// The main frame of a signed-in user: the top bar, the side bar and the current page. Only the
// current page exists; every switch deletes the old one and builds the new one from scratch.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    explicit AppShell(const QString &initialKey, QWidget *parent = nullptr);
    ~AppShell() override;

    QString initialKey() const { return m_initialKey; }
    QString currentKey() const { return m_key; }
    QWidget *currentPage() const { return m_page; }
    TopBar *topBar() const { return m_top; }
    SideBar *sideBar() const { return m_side; }
    QString query() const { return m_query; }

    // Switches to the page of key; nothing when it is the current one.
    void goTo(const QString &key);
    // F6 and Shift+F6: the focus to the next (previous) of the side bar, the top bar and the page.
    void stepRegion(bool next);
    // The navigation entry of the page shown: where the focus starts.
    QWidget *shownEntry() const;

    // The window-width breakpoints.
    static constexpr int kBrandWidth = 1180;
    static constexpr int kLabelsWidth = 1120;
    static constexpr int kCollapseBelow = 1000;

    // The page a key opens (the dashboard's for any key not in the table).
    static QWidget *buildPage(const QString &key);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void onShellNav();
    void applyWidth();
    void rebuildBody();
    bool enterRegion(QWidget *region);

    QString m_initialKey;
    QString m_key;
    QString m_query;
    bool m_entered = false;
    TopBar *m_top;
    SideBar *m_side;
    QHBoxLayout *m_row;
    QPointer<QWidget> m_page;
};
