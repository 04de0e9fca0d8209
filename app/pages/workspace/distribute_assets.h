#pragma once

#include "core/platform_records.h"
#include "core/publish_records.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class LzEdgeFade;

namespace distribute {
class AssetTile;
} // namespace distribute

// The asset picker of the distribution card: a spinner while the list loads, the empty state of the
// mode, or a horizontal strip of tiles with the chosen one marked. Only the shown pane takes room.
class DistributeAssets : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        // A tile was tapped: its path (local) or its id (cloud).
        std::function<void(const QString &path, qint64 id)> tap;
        std::function<void()> openContent;
    };
    explicit DistributeAssets(Actions actions, QWidget *parent = nullptr);

    struct Shown
    {
        bool local = true;
        bool loading = false;
        const QList<AssetInfo> &uploads;
        const QList<PublishAsset> &assets;
        const std::optional<QString> &file;
        qint64 assetId = 0;
    };
    void sync(const Shown &s);

    // "0 MB", "2 KB", "1.0 MB", "10 MB".
    static QString sizeText(qint64 bytes);

    LzEdgeFade *stripFade() const { return m_stripFade; }

private:
    void showPane(QWidget *pane);

    Actions m_actions;
    QWidget *m_spinner;
    QWidget *m_localEmpty;
    QWidget *m_cloudEmpty;
    QWidget *m_strip;
    QWidget *m_stripArea;
    LzEdgeFade *m_stripFade;
    QList<distribute::AssetTile *> m_tiles;
    QStringList m_signature;
};
