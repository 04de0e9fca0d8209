#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class LzDot;
class LzEdgeFade;
class LzHoverTile;
class LzIcon;
class LzText;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// The main frame's left column: the filterable, grouped list of side-bar pages with the current one
// marked, and the engine's state and the client version at its foot. Collapsed it is an icon strip.
class SideBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 214;
    static constexpr int kCollapsedWidth = 58;

    SideBar(const QString &currentKey, std::function<void(const QString &)> onNavigate, bool collapsed,
            const QString &query, std::function<void(const QString &)> onQuery, QWidget *parent = nullptr);

    void setCurrentKey(const QString &key);
    void setCollapsed(bool collapsed);
    bool collapsed() const { return m_collapsed; }
    // Shows the entries matching query (the filter box keeps its own text).
    void setQuery(const QString &query);

    QLineEdit *filterEdit() const { return m_edit; }
    QWidget *head() const { return m_head; }
    QWidget *filterBox() const { return m_filter; }
    // The head's count ("14 项").
    QString countText() const;
    // Keys of the entries shown, in order; the group titles shown.
    QStringList shownKeys() const;
    QStringList groupTitles() const;
    LzHoverTile *entry(const QString &key) const;
    // The footer's texts and dot.
    QString footerText() const;
    QColor footerDot() const;
    QString versionText() const;
    bool showingNoMatch() const;
    // The list of entries, and the fades that show it scrolls.
    QScrollArea *list() const { return m_scroll; }
    LzEdgeFade *listFade() const { return m_fade; }

    // Entries whose title contains query, ignoring case; all for an empty query.
    static QStringList matching(const QString &query);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void relist();
    // Marks the current entry in place: a pressed entry keeps its focus.
    void markCurrent();
    void updateFooter();
    void applyWidth(bool animate);

    QString m_key;
    std::function<void(const QString &)> m_onNavigate;
    bool m_collapsed;
    QString m_query;
    std::function<void(const QString &)> m_onQuery;

    QWidget *m_head;
    LzText *m_count;
    QWidget *m_filter;
    QLineEdit *m_edit;
    QScrollArea *m_scroll;
    LzEdgeFade *m_fade;
    QWidget *m_noMatch;
    QWidget *m_footer;
    LzDot *m_dot;
    LzText *m_footerText;
    LzText *m_version;
    struct Entry
    {
        QString key;
        LzHoverTile *tile;
        LzIcon *icon;
        LzText *label; // null when collapsed
        QWidget *marker;
        QString iconName;
        QString activeIconName;
    };
    QList<Entry> m_entries;
    QStringList m_groupTitles;
    QVariantAnimation *m_widthAnim;
    QPointer<LzHoverTile> m_tipTile;
};
