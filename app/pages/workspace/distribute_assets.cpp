/*
 * Builds the asset picker of the distribution card as a column of four panes (spinner, local empty
 * state, cloud empty state, horizontally scrolling tile strip), and showPane keeps one of them
 * visible. sync is the only entry point. It picks the pane from the loading flag and the mode,
 * turns the uploads or cloud assets into tile data, makes the tiles again only when a signature of
 * that data changes, and then marks the chosen tile by path (local) or id (cloud). A tapped tile
 * hands its path and id to the tap action, and sizeText formats the sizes shown on the tiles.
 */
#include "pages/workspace/distribute_assets.h"

#include "core/launcher.h"
#include "start/core/session.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_empty.h"
#include "ui/lz_hover_button.h"
#include "ui/lz_icons.h"
#include "ui/lz_spinner_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
} // namespace

namespace distribute {

// One asset of the strip: kind icon, name and size; the selected one in the brand colour.
class AssetTile : public LzHoverButton
{
public:
    // The tile is a fixed 170 by 88, the height the strip's scroll area is sized from. The name
    // goes in as button text and accessible name, while the size is kept only for painting.
    AssetTile(const QString &name, const QString &size, bool image, QWidget *parent = nullptr)
        : LzHoverButton(parent), m_size(size), m_image(image)
    {
        // One of the strip is chosen: a radio button, its state told as it changes.
        LzAccessible::setRole(this, QAccessible::RadioButton);
        LzAccessible::setChecked(this, false);
        setText(name);
        setAccessibleName(name);
        setFixedSize(170, 88);
    }

    void setSelected(bool selected)
    {
        // Returning early when nothing changed keeps repeated syncs from announcing the checked
        // state again and repainting every tile when the selection has not moved.
        if (selected == m_selected)
            return;
        m_selected = selected;
        setProperty("selected", selected);
        LzAccessible::setChecked(this, selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor brand = QColor::fromRgba(Lz::kBrand);
        // Selected: a 1.5 px brand outline over the brand tint. Otherwise: a 1 px card outline
        // over white, with a separate fill while the mouse is over the tile.
        p.setPen(QPen(m_selected ? brand : QColor::fromRgba(Lz::kCardOutline), m_selected ? 1.5 : 1));
        p.setBrush(m_selected ? QColor::fromRgba(Lz::kBrandTint)
                              : (underMouse() ? QColor::fromRgba(0xFFFAFBFD) : QColor(Qt::white)));
        // Insetting by 0.75 px keeps a stroke of up to 1.5 px inside the widget, so the outline is
        // not clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
        const QColor iconColor = m_selected ? brand : QColor::fromRgba(Lz::kSecondaryText);
        // Only the kind "image" gets the image icon; every other kind is drawn with the movie
        // icon.
        LzIcons::paint(p, QRectF(12, 12, 24, 24), m_image ? QStringLiteral("image") : QStringLiteral("movie"), 24,
                       iconColor);
        const QFont nameFont = Lz::font(13, 600);
        p.setFont(nameFont);
        p.setPen(m_selected ? brand : QColor::fromRgba(Lz::kText));
        // The name row is the tile width less 12 px on each side, 146 px at the fixed width, and
        // longer names are elided at the right.
        const QRectF nameRect(12, 44, width() - 24, 18);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(text(), Qt::ElideRight, nameRect.width()));
        p.setFont(Lz::font(12));
        p.setPen(QColor::fromRgba(Lz::kMutedText));
        p.drawText(QRectF(12, 64, width() - 24, 16), Qt::AlignLeft | Qt::AlignVCenter, m_size);
    }

private:
    QString m_size;
    bool m_image;
    bool m_selected = false;
};

} // namespace distribute

using distribute::AssetTile;

// Zero or negative gives "0 MB". Under 1 MiB it is rounded KB: 1536 bytes is 1.5, which rounds to
// "2 KB", and 1048575 bytes rounds to "1024 KB". Under 10 MiB it is one decimal MB: 1572864 gives
// "1.5 MB". From 10 MiB on there are no decimals: 15728640 gives "15 MB".
QString DistributeAssets::sizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 MB");
    if (bytes < 1048576)
        return QString::number(qRound64(bytes / 1024.0)) + QStringLiteral(" KB");
    if (bytes < 10485760)
        return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1048576.0, 'f', 0) + QStringLiteral(" MB");
}

DistributeAssets::DistributeAssets(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_spinner = LzSpinnerView::area(74);
    // The button opens the content library through the openContent action, and does nothing when
    // that action is unset.
    m_localEmpty = new LzEmpty(QStringLiteral("本机还没有素材"), QStringLiteral("内容库里的文件会出现在这里；也可以直接去内容库上传"),
                               QStringLiteral("video_collection"),
                               new LzBtn(QStringLiteral("去内容库"), [this] { if (m_actions.openContent) m_actions.openContent(); },
                                         {.kind = LzBtnKind::primary, .small = true}));
    // This button opens the publish page of the session's current origin in the browser, reading
    // the origin at the moment of the click.
    m_cloudEmpty = new LzEmpty(
        QStringLiteral("云端还没有素材"), QStringLiteral("云端素材在网页的「一键发布 → 云端内容区」上传"),
        QStringLiteral("cloud_off"),
        new LzBtn(QStringLiteral("去网页上传"),
                  [] { openInBrowser(Session::I().origin() + QStringLiteral("/console/pages/publish.php")); },
                  {.kind = LzBtnKind::primary, .small = true}));
    auto *stripScroll = new QScrollArea;
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stripScroll->setWidgetResizable(true);
    stripScroll->setFixedHeight(88 + 12);
    m_strip = new QWidget;
    auto *stripRow = new QHBoxLayout(m_strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(9);
    // The trailing stretch keeps the tiles packed to the left; sync inserts each tile before it,
    // at count() - 1.
    stripRow->addStretch(1);
    stripScroll->setWidget(m_strip);
    // setWidget() turns the filling on: the strip shows the card through.
    m_strip->setAutoFillBackground(false);
    stripScroll->viewport()->setAutoFillBackground(false);
    stripScroll->setAutoFillBackground(false);
    m_stripArea = stripScroll;
    // Tiles beyond an edge are faded into the card there, so a cut tile reads as "scroll for more".
    m_stripFade = new LzEdgeFade(stripScroll, Qt::Horizontal, Qt::white);
    // All four panes sit in the column; sync, through showPane, decides which one is visible.
    for (QWidget *pane : {m_spinner, m_localEmpty, m_cloudEmpty, m_stripArea})
        col->addWidget(pane);
}

void DistributeAssets::sync(const Shown &s)
{
    // Loading wins over everything else, so a list from before the reload is not shown while it
    // runs.
    if (s.loading) {
        showPane(m_spinner);
        return;
    }
    // Only the list of the current mode is checked: in local mode an empty uploads list shows the
    // local empty state even if cloud assets exist.
    if (s.local ? s.uploads.isEmpty() : s.assets.isEmpty()) {
        showPane(s.local ? m_localEmpty : m_cloudEmpty);
        return;
    }
    // The tiles are made again only when the list changed; otherwise only the selection moves.
    QStringList signature{s.local ? QStringLiteral("local") : QStringLiteral("cloud")};
    struct TileData
    {
        QString name;
        QString size;
        bool image;
        QString path;
        qint64 id;
    };
    QList<TileData> tiles;
    if (s.local) {
        for (const AssetInfo &u : s.uploads)
            tiles.append({u.name, sizeText(u.size), u.kind == QLatin1String("image"), u.path, 0});
    } else {
        for (const PublishAsset &a : s.assets)
            tiles.append({a.name, sizeText(a.size), a.kind == QLatin1String("image"), QString(), a.id});
    }
    // Joining the fields with the unit separator keeps, for example, name "ab" with size "c" apart
    // from name "a" with size "bc".
    for (const TileData &t : tiles)
        signature << t.name + u'\x1f' + t.size + u'\x1f' + QString::number(t.image) + u'\x1f' + t.path + u'\x1f' +
                         QString::number(t.id);
    if (signature != m_signature) {
        // Deleting the old tiles also takes them out of the strip's layout; the list is then
        // emptied before the new tiles are added.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        auto *row = static_cast<QHBoxLayout *>(m_strip->layout());
        for (const TileData &t : tiles) {
            auto *tile = new AssetTile(t.name, t.size, t.image);
            const QString path = t.path;
            const qint64 id = t.id;
            // Path and id are captured by value, so a click only needs the lambda and not the tile
            // data, which is gone once sync returns.
            connect(tile, &QAbstractButton::clicked, this, [this, path, id] { m_actions.tap(path, id); });
            row->insertWidget(row->count() - 1, tile);
            m_tiles << tile;
        }
        m_signature = signature;
    }
    // m_tiles lines up index for index with tiles: either it was just built from tiles, or the
    // signatures matched, which means the same count and order.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setSelected(s.local ? (s.file && *s.file == tiles[i].path)
                                        : (s.assetId != 0 && s.assetId == tiles[i].id));
    showPane(m_stripArea);
}

void DistributeAssets::showPane(QWidget *pane)
{
    // The other panes are hidden before the chosen one is shown, so only that pane takes room in
    // the column.
    for (QWidget *w : {m_spinner, m_localEmpty, m_cloudEmpty, m_stripArea})
        if (w != pane)
            w->hide();
    pane->show();
}
