#pragma once

#include "core/club_api.h"
#include "pages/club/club_board.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class LzBanner;
class LzBtn;
class LzChip;
class LzSearch;
class LzText;
class QVBoxLayout;

// The community's downloadable templates, tools, materials and documents by category and search
// text; a download spends the resource's points and saves the file into the user's download folder.
class ResourcesPage : public QWidget
{
    Q_OBJECT
public:
    explicit ResourcesPage(QWidget *parent = nullptr);
    ~ResourcesPage() override;

    static QStringList categories();

    QCoro::Task<> load();
    QCoro::Task<> download(ResourceItem item);

    QString category() const { return m_cat; }
    void setCategory(const QString &cat);
    LzSearch *search() const { return m_search; }
    bool loading() const;
    QString error() const;
    // The title of the empty or error block shown, else empty.
    QString stateTitle() const;
    const QList<ResourceItem> &items() const;
    // The resource whose download started last and still runs.
    std::optional<qint64> downloading() const { return m_downloading; }
    bool busy(qint64 id) const { return m_busy.contains(id); }
    QString savedPath() const { return m_savedPath; }
    // The download button of the card of item id, or null.
    LzBtn *downloadButton(qint64 id) const;
    LzBanner *savedBanner() const { return m_banner; }
    LzText *progressText(qint64 id) const;

private:
    struct Card
    {
        QPointer<LzBtn> button;
        QPointer<LzText> progress;
    };
    void showSaved();
    QWidget *card(const ResourceItem &r);
    void setBusy(qint64 id, bool busy);
    void toast(const QString &text);

    ClubApi m_api;
    LzSearch *m_search;
    QList<LzChip *> m_chips;
    QString m_cat = QStringLiteral("全部");
    std::optional<qint64> m_downloading;
    QSet<qint64> m_busy; // every download that runs
    QString m_savedPath;

    QVBoxLayout *m_savedBox;
    LzBanner *m_banner = nullptr;
    std::unique_ptr<ClubBoard<ResourceItem>> m_board;
    QHash<qint64, Card> m_cards;
};
