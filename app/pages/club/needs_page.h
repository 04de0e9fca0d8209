#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "pages/club/club_board.h"
#include "ui/lz_tag.h"

#include <QWidget>

#include <memory>

class ClubChips;
class LzSearch;

// The needs board: what members are looking for, by category and keyword.
class NeedsPage : public QWidget
{
    Q_OBJECT
public:
    explicit NeedsPage(QWidget *parent = nullptr);
    ~NeedsPage() override;

    static const QStringList &categories();
    // The status tag of a need: its own text in green while running ("进行"), else "已结束" in grey.
    static QPair<QString, LzTagTone> statusTag(const QString &status);
    // The tags under a need, in order, with their tones.
    static QList<QPair<QString, LzTagTone>> tagsOf(const NeedItem &need);
    // "author · city · time", the city only when set.
    static QString footer(const NeedItem &need);

    QCoro::Task<> load();
    void pick(const QString &category);
    ClubBoardBase *board() const { return m_board.get(); }
    LzSearch *search() const { return m_search; }

private:
    static QWidget *row(const NeedItem &need);

    ClubApi m_api;
    QString m_cat = QStringLiteral("全部");
    LzSearch *m_search;
    ClubChips *m_chips;
    std::unique_ptr<ClubBoard<NeedItem>> m_board;
};
