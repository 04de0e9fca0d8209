/*
 * Declares a page widget that shows failure cases, filtered by category, in a grid of cards. A
 * ClubBoard of CaseItem records holds the loaded data. card() builds one widget per case, which is
 * kept in m_cards. placeCards() arranges those widgets on m_grid. m_columns keeps the column count
 * last used, which shownColumns() reports.
 */
#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "pages/club/club_board.h"

#include <QWidget>

#include <memory>

class ClubChips;
class QGridLayout;

// The library of failure cases, by category.
class MuseumPage : public QWidget
{
    Q_OBJECT
public:
    explicit MuseumPage(QWidget *parent = nullptr);
    ~MuseumPage() override;

    static const QStringList &categories();
    // Columns of the case grid at an available width.
    static int columns(int width);

    QCoro::Task<> load();
    QString category() const { return m_cat; }
    void pick(const QString &category);
    ClubBoardBase *board() const { return m_board.get(); }
    int shownColumns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *card(const CaseItem &c) const;
    void placeCards();

    ClubApi m_api;
    QString m_cat = QStringLiteral("全部");
    ClubChips *m_chips;
    QWidget *m_grid;
    QList<QWidget *> m_cards;
    int m_columns = 0;
    std::unique_ptr<ClubBoard<CaseItem>> m_board;
};
