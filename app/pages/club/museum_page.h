#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "core/load_gen.h"

#include <QWidget>

class ClubBody;
class ClubChips;
class QGridLayout;

// The library of failure cases, by category.
class MuseumPage : public QWidget
{
    Q_OBJECT
public:
    explicit MuseumPage(QWidget *parent = nullptr);

    static const QStringList &categories();
    // Columns of the case grid at an available width.
    static int columns(int width);

    QCoro::Task<> load();
    QString category() const { return m_cat; }
    void pick(const QString &category);
    ClubBody *body() const { return m_body; }
    int shownColumns() const { return m_columns; }

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyCases();
    QWidget *card(const CaseItem &c) const;
    void placeCards();

    ClubApi m_api;
    QString m_cat = QStringLiteral("全部");
    QList<CaseItem> m_cases;
    ClubBody *m_body;
    ClubChips *m_chips;
    QWidget *m_grid = nullptr;
    QList<QWidget *> m_cards;
    int m_columns = 0;
    bool m_started = false;
    LoadGen m_loads;
};
