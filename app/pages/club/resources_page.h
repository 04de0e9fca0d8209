#pragma once

#include "core/club_api.h"
#include "core/load_gen.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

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

    static QStringList categories();

    QCoro::Task<> load();
    QCoro::Task<> download(ResourceItem item);

    QString category() const { return m_cat; }
    void setCategory(const QString &cat);
    LzSearch *search() const { return m_search; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    const QList<ResourceItem> &items() const { return m_items; }
    std::optional<qint64> downloading() const { return m_downloading; }
    QString savedPath() const { return m_savedPath; }
    // The download button of the card of item id, or null.
    LzBtn *downloadButton(qint64 id) const;
    LzBanner *savedBanner() const { return m_banner; }
    LzText *progressText(qint64 id) const;

private:
    struct Card
    {
        QWidget *card = nullptr;
        LzBtn *button = nullptr;
        LzText *progress = nullptr;
    };
    void rebuild();
    QWidget *card(const ResourceItem &r, Card &out);
    void setBusy(qint64 id, bool busy);
    void toast(const QString &text);

    ClubApi m_api;
    LoadGen m_loads;
    LzSearch *m_search;
    QList<LzChip *> m_chips;
    QString m_cat = QStringLiteral("全部");
    bool m_loading = true;
    QString m_error;
    QList<ResourceItem> m_items;
    std::optional<qint64> m_downloading;
    QString m_savedPath;

    QVBoxLayout *m_savedBox;
    LzBanner *m_banner = nullptr;
    QVBoxLayout *m_body;
    QWidget *m_bodyWidget = nullptr;
    QHash<qint64, Card> m_cards;
    QString m_listKey;
};
