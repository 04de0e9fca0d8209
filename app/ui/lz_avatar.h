#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QHostAddress;
class QNetworkReply;
class QPainter;

// A round avatar: the picture at imageUrl, or a letter disc (the name's first letter on the brand
// gradient) when there is none or it cannot be loaded. Pictures come only from http and https
// addresses on public hosts, also after redirects, and only up to kMaxBytes.
class LzAvatar : public QWidget
{
    Q_OBJECT
public:
    LzAvatar(const QString &name, const QString &imageUrl, int size, QWidget *parent = nullptr);
    ~LzAvatar() override;

    QString name() const { return m_name; }
    QString imageUrl() const { return m_url; }
    // The letter of the disc: the name's first character in upper case, "?" for no name.
    QString letter() const;
    static QString letterFor(const QString &name);
    bool showingImage() const { return !m_image.isNull(); }
    // The loaded picture, null while the disc shows.
    QImage image() const { return m_image; }
    // Paints an avatar into r: image clipped to the circle, or the letter disc when image is null.
    static void paint(QPainter &p, const QRectF &r, const QString &letter, const QImage &image);
    bool loading() const { return m_loading; }

    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    // Whether an address may be fetched at all: http or https, and no loopback, private or
    // link-local host written as an address or as "localhost".
    static bool addressAllowed(const QUrl &url);
    static bool hostAllowed(const QHostAddress &address);
    // Tests only: one loopback origin ("http://127.0.0.1:port") that is treated as public.
    static void setTestOrigin(const QUrl &origin);

signals:
    // The picture loaded (true) or the disc stays (false).
    void loadFinished(bool ok);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> load();
    QCoro::Task<bool> resolvesToPublic(QString host);

    QString m_name;
    QString m_url;
    int m_size;
    QImage m_image;
    bool m_loading = false;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
