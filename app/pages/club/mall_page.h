#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "core/load_gen.h"

#include <QWidget>

class ClubBody;
class ClubChips;
class LzSearch;

// The points marketplace: what members offer for points, by category, sorted and searched.
class MallPage : public QWidget
{
    Q_OBJECT
public:
    explicit MallPage(QWidget *parent = nullptr);

    static const QStringList &categories();
    static const QList<QPair<QString, QString>> &sorts(); // (key, label)
    // "免费" for 0, "<points> 积分" otherwise.
    static QString priceText(qint64 points);
    // One decimal, a tie rounding up (4.25 gives "4.3").
    static QString ratingText(double rating);

    QCoro::Task<> load();
    void pickCategory(const QString &category);
    void pickSort(const QString &sort);
    ClubBody *body() const { return m_body; }
    LzSearch *search() const { return m_search; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void applyProducts();
    static QWidget *card(const MallItem &item);

    ClubApi m_api;
    QString m_cat = QStringLiteral("全部");
    QString m_sort = QStringLiteral("new");
    QList<MallItem> m_products;
    LzSearch *m_search;
    ClubChips *m_catChips;
    ClubChips *m_sortChips;
    ClubBody *m_body;
    bool m_started = false;
    LoadGen m_loads;
};
