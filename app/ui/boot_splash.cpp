/*
 * Paints the start screen as one column centred in the widget: the icon box, the name and tagline,
 * and a segment sliding in a track, with the version in the bottom-right corner. Two
 * QVariantAnimations, made on the first paint, drive it. The entrance runs once from 0 to 1 over
 * kEntranceMs, and the bar repeats 0 to 1 over kBarMs. Each value change calls update().
 * paintEvent turns those values into looks only through the static mapping functions, so each of
 * them can be checked on its own.
 */
#include "ui/boot_splash.h"

#include "core/config.h"
#include "ui/lz.h"
#include "ui/lz_shadow_effect.h"

#include <QEasingCurve>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <utility>

namespace {

constexpr qreal kIcon = 96;
constexpr qreal kIconRadius = 22;
constexpr qreal kSplashTrackW = 168;
constexpr qreal kSplashTrackH = 3;
constexpr qreal kSegment = 0.38;
constexpr qreal kVersionPx = 10.5;

const char kName[] = "岚舟坊";
const char kTagline[] = "一个客户端，管好你的内容与账号";

// A curve from (0,0) to (1,1) with the two given control points; valueForProgress reads it at a
// progress in 0..1.
QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return c;
}

const QEasingCurve &easeOutCubic()
{
    static const QEasingCurve c = bezier(0.215, 0.61, 0.355, 1.0);
    return c;
}

const QEasingCurve &easeOut()
{
    static const QEasingCurve c = bezier(0.0, 0.0, 0.58, 1.0);
    return c;
}

QString versionText()
{
    return QStringLiteral("v") + QString::fromUtf8(Config::kAppVersion);
}

} // namespace

BootSplash::BootSplash(QWidget *parent) : BootSplash(QStringLiteral(":/assets/brand/app_icon_256.png"), parent)
{
}

BootSplash::BootSplash(const QString &iconPath, QWidget *parent) : QWidget(parent), m_iconPath(iconPath)
{
    setObjectName(QStringLiteral("BootSplash"));
    setAccessibleName(QString::fromUtf8(kName));
    setAccessibleDescription(QString::fromUtf8(kTagline));
}

QStringList BootSplash::texts() const
{
    return {QString::fromUtf8(kName), QString::fromUtf8(kTagline), versionText()};
}

bool BootSplash::animating() const
{
    // True while the repeating bar runs; false before the first paint has made it.
    return m_bar && m_bar->state() == QAbstractAnimation::Running;
}

// m_c exists only once the first paint has started it. After it has run out, the end value 1 is
// answered instead of the current value, so a finished entrance stays fully shown.
qreal BootSplash::entrance() const
{
    if (!m_c)
        return 0;
    return m_c->state() == QAbstractAnimation::Running ? m_c->currentValue().toReal() : m_c->endValue().toReal();
}

qreal BootSplash::bar() const
{
    return m_bar ? m_bar->currentValue().toReal() : 0;
}

qreal BootSplash::iconOpacity(qreal c)
{
    return easeOutCubic().valueForProgress(qBound(0.0, c, 1.0));
}

// Grows with the icon's opacity: entrance 0 gives 0.88, and entrance 1 gives 0.88 + 0.12 = 1.0.
qreal BootSplash::iconScale(qreal c)
{
    return 0.88 + 0.12 * iconOpacity(c);
}

// The first quarter of the entrance shows no text, and the rest is stretched over 0..1, so
// entrance 0.625 reads the curve at 0.5.
qreal BootSplash::textOpacity(qreal c)
{
    if (c <= 0.25)
        return 0;
    return easeOut().valueForProgress(qBound(0.0, (c - 0.25) / 0.75, 1.0));
}

// Makes the segment wait at each end. Any v up to 0.1875 gives 0, v = 0.5 gives 0.5, and any v
// from 0.8125 on gives 1; between those it slides.
qreal BootSplash::segmentT(qreal v)
{
    return qBound(0.0, v * 1.6 - 0.3, 1.0);
}

void BootSplash::prepareFonts(qreal dpi)
{
    // Fonts made here: a font shared with another thread would have its cached engine replaced under it.
    // The sizes are the first drawing's, made as Lz::font makes them, so that its look-ups find these.
    QImage scratch(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    // Each font is set on the painter and a text drawn with it, so the font's matching is done now
    // rather than at the first paint.
    for (const auto &[px, weight] : {std::pair{21.0, 700}, {12.0, 400}, {kVersionPx, 400}}) {
        QFont f;
        f.setFamilies(Lz::fontFamilies());
        Lz::setPixelSizeF(f, px, dpi);
        f.setWeight(QFont::Weight(weight));
        p.setFont(f);
        p.drawText(0, 24, versionText());
    }
}

void BootSplash::startControllers()
{
    m_c = new QVariantAnimation(this);
    m_c->setStartValue(0.0);
    m_c->setEndValue(1.0);
    m_c->setDuration(kEntranceMs);
    connect(m_c, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_bar = new QVariantAnimation(this);
    m_bar->setStartValue(0.0);
    m_bar->setEndValue(1.0);
    m_bar->setDuration(kBarMs);
    // A loop count of -1 repeats without end; the entrance keeps the default single run.
    m_bar->setLoopCount(-1);
    connect(m_bar, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_c->start();
    m_bar->start();
}

void BootSplash::paintEvent(QPaintEvent *)
{
    // Both controllers start with the first drawing, so the first frame is the entrance at 0.
    if (!m_c)
        startControllers();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor::fromRgba(Lz::kPage));

    const qreal c = entrance();
    const QFont nameFont = Lz::font(21, 700, 1.2);
    const QFont tagFont = Lz::font(12);
    const qreal nameH = QFontMetricsF(nameFont).height();
    const qreal tagH = QFontMetricsF(tagFont).height();
    // The column is icon, 20 gap, name, 6 gap, tagline, 30 gap, then track. y starts where that
    // column is centred, and each block below adds its share to y.
    const qreal columnH = kIcon + 20 + nameH + 6 + tagH + 30 + kSplashTrackH;
    const qreal cx = width() / 2.0;
    qreal y = (height() - columnH) / 2.0;

    // Icon: shadowed rounded box, fading in and growing from 0.88. Nothing to draw while transparent.
    if (const qreal alpha = iconOpacity(c); alpha > 0) {
        // The image is read at most once, on the first paint where the icon is visible. A path
        // that fails leaves m_icon null and is not retried, and the gradient with a glyph is drawn
        // instead.
        if (!m_iconTried) {
            m_iconTried = true;
            m_icon = QImage(m_iconPath);
        }
        p.save();
        const QRectF box(cx - kIcon / 2, y, kIcon, kIcon);
        p.setOpacity(alpha);
        // Translate, scale and translate back, so the icon scales about the box's centre.
        p.translate(box.center());
        const qreal s = iconScale(c);
        p.scale(s, s);
        p.translate(-box.center());
        int pad = 0;
        const QImage shadow = LzShadowEffect::shadowImage(QSize(int(kIcon), int(kIcon)), kIconRadius, 34, 0x336D5CE8, &pad);
        // The shadow image's corner goes pad above and left of the box, then 14 px lower.
        p.drawImage(QPointF(box.left() - pad, box.top() - pad + 14), shadow);
        QPainterPath clip;
        clip.addRoundedRect(box, kIconRadius, kIconRadius);
        if (!m_icon.isNull()) {
            p.setClipPath(clip);
            p.drawImage(box, m_icon);
        } else {
            p.fillPath(clip, Lz::brandGradient(box));
            p.setFont(Lz::font(42, 700));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("岚"));
        }
        p.restore();
    }
    // y advances even when the icon is not drawn, so the texts and bar do not move as it fades in.
    y += kIcon + 20;

    // Name and tagline fade in together after a quarter of the entrance.
    if (const qreal alpha = textOpacity(c); alpha > 0) {
        p.save();
        p.setOpacity(alpha);
        p.setFont(nameFont);
        p.setPen(QColor::fromRgba(Lz::kText));
        p.drawText(QRectF(0, y, width(), nameH), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(kName));
        p.setFont(tagFont);
        p.setPen(QColor::fromRgba(Lz::kMutedText));
        p.drawText(QRectF(0, y + nameH + 6, width(), tagH), Qt::AlignHCenter | Qt::AlignVCenter,
                   QString::fromUtf8(kTagline));
        p.restore();
    }
    y += nameH + 6 + tagH + 30;

    // The bar: a segment 38 % of the track that rests left, slides, and rests right.
    {
        const QRectF track(cx - kSplashTrackW / 2, y, kSplashTrackW, kSplashTrackH);
        QPainterPath clip;
        clip.addRoundedRect(track, 2, 2);
        p.save();
        p.setClipPath(clip);
        p.fillRect(track, QColor::fromRgba(0xFFE9ECF5));
        const qreal segW = kSplashTrackW * kSegment;
        // segW is 168 × 0.38 = 63.84, so the segment travels 104.16 px; at t = 0.5 its left edge
        // is 52.08 px into the track.
        const QRectF seg(track.left() + segmentT(bar()) * (kSplashTrackW - segW), track.top(), segW, kSplashTrackH);
        p.fillRect(seg, Lz::brandGradient(seg));
        p.restore();
    }

    // Version in the corner.
    const QFont vFont = Lz::font(kVersionPx);
    p.setFont(vFont);
    p.setPen(QColor::fromRgba(Lz::kMutedText));
    const QFontMetricsF fm(vFont);
    const QString v = versionText();
    const qreal vw = fm.horizontalAdvance(v);
    // The right edge is 16 px from the widget's right and the bottom 14 px from its bottom; the
    // rect is one pixel wider than the text's advance.
    p.drawText(QRectF(width() - 16 - vw - 1, height() - 14 - fm.height(), vw + 1, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, v);
}
