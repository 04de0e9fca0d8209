#pragma once

#include "core/publish/publish_draft.h"
#include "ui/lz_keyed_rows.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>

class LzBtn;
class LzIcon;
class LzPress;
class LzText;
class PublishBox;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;

// A picture of the image strip, 88 x 88, identified by its path: the picture (or a broken-picture
// box), its position at the top left and a close button at the top right. The whole tile drags. It
// is a Tab stop: Delete or Backspace removes it, Ctrl+Left and Ctrl+Right move it one place (its
// accessible description says so).
class PublishThumb : public QWidget
{
    Q_OBJECT
public:
    PublishThumb(const QString &path, QWidget *parent = nullptr);
    QString path() const { return m_path; }
    void setPosition(int position);
    int position() const { return m_position; }
    bool readable() const { return !m_image.isNull(); }
    QRect closeRect() const;

    static constexpr const char *kMime = "application/x-lanzo-thumb";

signals:
    void removeRequested(const QString &path);
    // One place left (by -1) or right (by 1).
    void moveRequested(const QString &path, int by);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_path;
    QImage m_image;
    int m_position = 0;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// The add tile of the image strip: big (fills the row) or small (88 x 88); full when the strip is.
class PublishAddTile : public QWidget
{
    Q_OBJECT
public:
    PublishAddTile(bool big, QWidget *parent = nullptr);
    void setFull(bool full, int max);
    bool isFull() const { return m_full; }
    QString text() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LzPress *m_press;
    bool m_big;
    bool m_full = false;
    int m_max = 0;
};

// The media zone of the content column: the video tile, or the image strip of an image note.
class PublishMediaZone : public QWidget
{
    Q_OBJECT
public:
    // What the zone asks of the editor; indexes count in strip order.
    struct Actions
    {
        std::function<void()> pickFile;
        std::function<void()> pickImages;
        std::function<void(int index)> removeImage;
        std::function<void(int from, int to)> moveImage;
    };
    explicit PublishMediaZone(Actions actions, QWidget *parent = nullptr);
    void sync(const PublishDraft &s, const PublishDraft::Engine &engine);

    // Video tile.
    QWidget *videoTile() const { return m_videoTile; }
    LzText *videoName() const { return m_videoName; }
    LzText *videoSize() const { return m_videoSize; }
    // Image strip, thumbnails in strip order.
    QList<PublishThumb *> thumbs() const;
    PublishAddTile *addTile() const;
    LzText *stripCaption() const { return m_caption; }
    // Where a drop at x (in the thumbnail row) lands, counted before the dragged one is removed.
    int dropIndexAt(int x) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildVideo();
    QWidget *buildStrip();

    Actions m_actions;
    QStringList m_images; // the strip as last synced
    // video
    QWidget *m_videoTile = nullptr;
    QWidget *m_videoEmpty = nullptr;
    QWidget *m_videoChosen = nullptr;
    LzText *m_videoName = nullptr;
    LzText *m_videoSize = nullptr;
    // strip
    QWidget *m_strip = nullptr;
    QStackedLayout *m_stripStack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    PublishAddTile *m_bigAdd = nullptr;
    PublishAddTile *m_smallAdd = nullptr;
    LzRowKeeper<QString> m_thumbs; // by path
    QList<PublishThumb *> m_order;
    LzText *m_caption = nullptr;
};
