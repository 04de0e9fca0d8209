/*
 * Paints a blurred rounded-box shadow under a widget through a graphics effect and can draw the
 * widget raised. boundingRectFor widens the painted area by the blur's pad, the lift and dy.
 * draw() paints the shadow through paintShadow, then the widget, either directly or from a pixmap
 * shifted up. shadowImage renders the shape as an alpha mask, blurs it with three box passes,
 * tints it and caches it by size, radius, blur and color.
 */
#include "start/lz_shadow_effect.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Box shadows take sigma = blur * 0.57735 + 0.5; three box passes come close to that Gaussian.
qreal sigmaFor(qreal blur)
{
    // Blur 10 gives sigma 5.7735 + 0.5 = 6.27.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

int padFor(qreal blur)
{
    // Three sigmas hold nearly all of the Gaussian, so blur 10 pads ceil(18.82) = 19 pixels.
    return int(std::ceil(sigmaFor(blur) * 3));
}

// Blurs one row or column in place with a running sum over 2*radius+1 samples, where samples past
// either end count as zero. It reads from a copy in tmp, so written values never feed later sums.
void boxBlurLine(uchar *data, int count, int stride, int radius, QVector<int> &tmp)
{
    tmp.resize(count);
    for (int i = 0; i < count; ++i)
        tmp[i] = data[i * stride];
    const int window = radius * 2 + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? tmp[i] : 0;
    for (int i = 0; i < count; ++i) {
        data[i * stride] = uchar(sum / window);
        const int out = i - radius;
        const int in = i + radius + 1;
        sum -= (out >= 0 && out < count) ? tmp[out] : 0;
        sum += (in >= 0 && in < count) ? tmp[in] : 0;
    }
}

void blurAlpha(QImage &img, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Three passes of radius r give variance r(r+1), and solving r(r+1) = sigma² gives this
    // radius, at least 1. Sigma 6.27 gives 5.79, which rounds to 6.
    const int radius = qMax(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QVector<int> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < img.height(); ++y)
            boxBlurLine(img.scanLine(y), img.width(), 1, radius, tmp);
        const int stride = int(img.bytesPerLine());
        // Columns step by bytesPerLine, because one Alpha8 byte is one pixel.
        for (int x = 0; x < img.width(); ++x)
            boxBlurLine(img.bits() + x, img.height(), stride, radius, tmp);
    }
}

} // namespace

LzShadowEffect::LzShadowEffect(QObject *parent) : QGraphicsEffect(parent)
{
}

void LzShadowEffect::setShadow(const QColor &color, qreal dy, qreal blur)
{
    if (color == m_color && dy == m_dy && blur == m_blur)
        return;
    m_color = color;
    m_dy = dy;
    m_blur = blur;
    updateBoundingRect();
    update();
}

void LzShadowEffect::setRadius(qreal radius)
{
    // The radius leaves the bounds unchanged, so only a repaint is needed.
    m_radius = radius;
    update();
}

void LzShadowEffect::setLift(qreal lift)
{
    if (lift == m_lift)
        return;
    m_lift = lift;
    updateBoundingRect();
    update();
}

QRectF LzShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const qreal pad = padFor(m_blur);
    // The top also grows by the lift and by a negative dy, and the bottom by a positive dy.
    return rect.adjusted(-pad, -pad - m_lift + qMin<qreal>(0, m_dy), pad, pad + qMax<qreal>(0, m_dy));
}

QImage LzShadowEffect::shadowImage(QSize box, qreal radius, qreal blur, QRgb color, int *pad)
{
    // Costs are in bytes. An image over the limit is still inserted at the full limit's cost.
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    const int p = padFor(blur);
    *pad = p;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color, 8, 16);
    if (const QImage *hit = cache.object(key))
        return *hit;
    // The mask is grown by the pad on every side so the blur spreads without being cut.
    QImage alpha(box.width() + 2 * p, box.height() + 2 * p, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter ap(&alpha);
        ap.setRenderHint(QPainter::Antialiasing);
        ap.setPen(Qt::NoPen);
        ap.setBrush(Qt::black);
        ap.drawRoundedRect(QRectF(p, p, box.width(), box.height()), radius, radius);
    }
    blurAlpha(alpha, sigmaFor(blur));
    QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(color));
    {
        QPainter op(&out);
        // DestinationIn keeps the solid color only as far as the blurred mask's alpha.
        op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        op.drawImage(0, 0, alpha);
    }
    const qint64 cost = qint64(out.sizeInBytes());
    cache.insert(key, new QImage(out), int(qMin<qint64>(cost, 4 * 1024 * 1024)));
    return out;
}

void LzShadowEffect::paintShadow(QPainter *painter, const QRectF &box, qreal radius, const QColor &color, qreal dy,
                                 qreal blur, qreal lift)
{
    if (color.alpha() > 0 && box.width() > 0 && box.height() > 0) {
        // A large box takes the shadow of a small one with the same corners, its edges stretched:
        // a card repainted for a change inside it then blurs nothing again.
        const QSize size = box.size().toSize();
        // A corner slice holds the rounded corner plus the blur on both sides of the edge. Radius
        // 8 and blur 10 give edge 8 + 38 = 46.
        const int edge = int(std::ceil(radius)) + 2 * padFor(blur);
        const QPointF at(box.left(), box.top() + dy - lift);
        int pad = 0;
        if (size.width() > 2 * edge + 1 && size.height() > 2 * edge + 1) {
            const QImage small = shadowImage(QSize(2 * edge + 1, 2 * edge + 1), radius, blur, color.rgba(), &pad);
            // Nine slices: the corners of m pixels are copied unscaled and the middle strips are
            // stretched. Edge 46 and pad 19 give m = 65. The small image is square, so the x table
            // serves for y too.
            const int m = edge + pad;
            const QRectF target(at.x() - pad, at.y() - pad, size.width() + 2 * pad, size.height() + 2 * pad);
            const QRectF src(small.rect());
            const qreal cw = target.width() - 2 * m;
            const qreal ch = target.height() - 2 * m;
            const qreal xs[] = {target.left(), target.left() + m, target.right() - m};
            const qreal ys[] = {target.top(), target.top() + m, target.bottom() - m};
            const qreal ws[] = {qreal(m), cw, qreal(m)};
            const qreal hs[] = {qreal(m), ch, qreal(m)};
            const qreal sx[] = {src.left(), src.left() + m, src.right() - m};
            const qreal sw[] = {qreal(m), src.width() - 2 * m, qreal(m)};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    painter->drawImage(QRectF(xs[c], ys[r], ws[c], hs[r]), small, QRectF(sx[c], sx[r], sw[c], sw[r]));
        } else {
            const QImage shadow = shadowImage(size, radius, blur, color.rgba(), &pad);
            painter->drawImage(QPointF(at.x() - pad, at.y() - pad), shadow);
        }
    }
}

namespace {

bool hasEffect(const QWidget *w)
{
    return w->graphicsEffect() && w->graphicsEffect()->isEnabled();
}

// Qt draws a widget in place correctly only when no other effect is drawn around or inside it: one inside
// would ask for a second painter on the window's device, which Qt refuses, and one around it renders it
// at twice its offset. Nested effects go through pixmaps.
bool nested(const QObject *owner)
{
    const auto *widget = qobject_cast<const QWidget *>(owner);
    if (!widget)
        return true; // not known: the pixmap is safe
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (hasEffect(up))
            return true;
    const QList<QWidget *> inside = widget->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), hasEffect);
}

} // namespace

void LzShadowEffect::draw(QPainter *painter)
{
    painter->save();
    paintShadow(painter, sourceBoundingRect(Qt::LogicalCoordinates), m_radius, m_color, m_dy, m_blur, m_lift);
    painter->restore();
    // In its place the widget paints straight onto the page; a lifted one goes through a pixmap.
    const int lift = int(std::lround(m_lift));
    // Only an unlifted widget with no effect above or inside it is drawn in place.
    if (lift == 0 && !nested(parent())) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // The pixmap covers the widget alone. It is drawn at its offset, moved up by the rounded lift.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (!source.isNull())
        painter->drawPixmap(offset + QPoint(0, -lift), source);
}
