#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "pages/club/club_board.h"

#include <QWidget>

#include <memory>

class ClubChips;
class LzSearch;

// The points marketplace: what members offer for points, by category, sorted and searched.
class MallPage : public QWidget
{
    Q_OBJECT
public:
    explicit MallPage(QWidget *parent = nullptr);
    ~MallPage() override;

    static const QStringList &categories();
    static const QList<QPair<QString, QString>> &sorts(); // (key, label)
    // "免费" for 0, "<points> 积分" otherwise.
    static QString priceText(qint64 points);
    // One decimal, a tie rounding up (4.25 gives "4.3").
    static QString ratingText(double rating);

    QCoro::Task<> load();
    void pickCategory(const QString &category);
    void pickSort(const QString &sort);
    ClubBoardBase *board() const { return m_board.get(); }
    LzSearch *search() const { return m_search; }

private:
    static QWidget *card(const MallItem &item);

    ClubApi m_api;
    QString m_cat = QStringLiteral("全部");
    QString m_sort = QStringLiteral("new");
    LzSearch *m_search;
    ClubChips *m_catChips;
    ClubChips *m_sortChips;
    std::unique_ptr<ClubBoard<MallItem>> m_board;
};
