#include "start/boot_splash.h"

#include "start/core/config.h"
#include "start/lz.h"
#include "start/lz_shadow_effect.h"

#include <QEasingCurve>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QVariantAnimation>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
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

// The splash's fonts, made as Lz::font makes them, for a given DPI so that another thread can make them.
QFont splashFont(qreal px, int weight, qreal dpi, qreal letterSpacing = 0)
{
    QFont f;
    f.setFamilies(Lz::fontFamilies());
    Lz::setPixelSizeF(f, px, dpi);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont nameFont(qreal dpi) { return splashFont(21, 700, dpi, 1.2); }
QFont tagFont(qreal dpi) { return splashFont(12, 400, dpi); }
QFont versionFont(qreal dpi) { return splashFont(kVersionPx, 400, dpi); }

// The version, right-aligned 16 from the right edge and 14 from the bottom of a box of this size.
void drawVersion(QPainter &p, QSizeF box, qreal dpi)
{
    const QFont vFont = versionFont(dpi);
    p.setFont(vFont);
    p.setPen(QColor::fromRgba(Lz::kMutedText));
    const QFontMetricsF fm(vFont);
    const QString v = versionText();
    const qreal vw = fm.horizontalAdvance(v);
    p.drawText(QRectF(box.width() - 16 - vw - 1, box.height() - 14 - fm.height(), vw + 1, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, v);
}

bool whole(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-6;
}

// The texts drawn ahead: started once on the interface thread, taken by the first drawing.
struct Ahead
{
    std::mutex lock;
    std::condition_variable ready;
    bool started = false;
    std::optional<BootSplash::Texts> texts;
};

Ahead &ahead()
{
    static Ahead a;
    return a;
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
    return m_bar && m_bar->state() == QAbstractAnimation::Running;
}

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

qreal BootSplash::iconScale(qreal c)
{
    return 0.88 + 0.12 * iconOpacity(c);
}

qreal BootSplash::textOpacity(qreal c)
{
    if (c <= 0.25)
        return 0;
    return easeOut().valueForProgress(qBound(0.0, (c - 0.25) / 0.75, 1.0));
}

qreal BootSplash::segmentT(qreal v)
{
    return qBound(0.0, v * 1.6 - 0.3, 1.0);
}

BootSplash::Texts BootSplash::drawTexts(qreal dpi, qreal ratio)
{
    // Fonts made here: a font shared with another thread would have its cached engine replaced under it.
    Texts t;
    t.dpi = dpi;
    t.ratio = ratio;
    t.nameHeight = QFontMetricsF(nameFont(dpi)).height();
    t.tagHeight = QFontMetricsF(tagFont(dpi)).height();
    const QSizeF box(kCornerSize);
    const QFontMetricsF fm(versionFont(dpi));
    if (fm.horizontalAdvance(versionText()) + 17 > box.width() || fm.height() + 14 > box.height())
        return t; // a font too large for the corner: the drawing draws the version itself
    // Opaque, as a window's backing store is, so that the glyphs are drawn the same way.
    t.corner = QImage((box * ratio).toSize(), QImage::Format_RGB32);
    t.corner.setDevicePixelRatio(ratio);
    t.corner.fill(QColor::fromRgba(Lz::kPage));
    QPainter p(&t.corner);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawVersion(p, box, dpi);
    return t;
}

void BootSplash::prepareTexts(qreal dpi, qreal ratio)
{
    Ahead &a = ahead();
    {
        const std::lock_guard guard(a.lock);
        if (a.started)
            return;
        a.started = true;
    }
    QThreadPool::globalInstance()->start([dpi, ratio] {
        Texts t = drawTexts(dpi, ratio);
        Ahead &a = ahead();
        {
            const std::lock_guard guard(a.lock);
            a.texts = std::move(t);
        }
        a.ready.notify_all();
    });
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
    m_bar->setLoopCount(-1);
    connect(m_bar, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_c->start();
    m_bar->start();
}

void BootSplash::paintEvent(QPaintEvent *)
{
    // Both controllers start with the first drawing, so the first frame is the entrance at 0.
    const bool first = !m_c;
    if (first)
        startControllers();
    std::optional<Texts> texts;
    if (first) {
        // The texts drawn ahead serve the first frame only: later frames have the fonts on this thread.
        Ahead &a = ahead();
        std::unique_lock guard(a.lock);
        if (a.started) {
            a.ready.wait(guard, [&a] { return a.texts.has_value(); });
            texts = a.texts;
        }
    }
    QPainter p(this);
    render(p, size(), entrance(), bar(), texts ? &*texts : nullptr);
}

void BootSplash::render(QPainter &p, QSizeF size, qreal c, qreal barValue, const Texts *texts)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = p.device()->devicePixelRatio();
    const qreal w = size.width();
    const qreal h = size.height();
    // Past the edges: where the size falls between device pixels, the last row and column are covered
    // whole, not blended with what the device held before.
    p.fillRect(QRectF(0, 0, w + 1, h + 1), QColor::fromRgba(Lz::kPage));

    const qreal dpi = Lz::logicalDpi();
    if (texts && (texts->dpi != dpi || texts->ratio != ratio))
        texts = nullptr;
    const QFont name = nameFont(dpi);
    const QFont tag = tagFont(dpi);
    const qreal nameH = texts ? texts->nameHeight : QFontMetricsF(name).height();
    const qreal tagH = texts ? texts->tagHeight : QFontMetricsF(tag).height();
    const qreal columnH = kIcon + 20 + nameH + 6 + tagH + 30 + kSplashTrackH;
    const qreal cx = w / 2.0;
    qreal y = (h - columnH) / 2.0;
    // The corner drawn ahead stands for the version where it falls on whole device pixels, clear of the column.
    const QPointF corner(w - kCornerSize.width(), h - kCornerSize.height());
    const bool cornerAhead = texts && !texts->corner.isNull() && whole(corner.x() * ratio) && whole(corner.y() * ratio)
                             && y + columnH <= corner.y();

    // Icon: shadowed rounded box, fading in and growing from 0.88. Nothing to draw while transparent.
    if (const qreal alpha = iconOpacity(c); alpha > 0) {
        if (!m_iconTried) {
            m_iconTried = true;
            m_icon = QImage(m_iconPath);
        }
        p.save();
        const QRectF box(cx - kIcon / 2, y, kIcon, kIcon);
        p.setOpacity(alpha);
        p.translate(box.center());
        const qreal s = iconScale(c);
        p.scale(s, s);
        p.translate(-box.center());
        int pad = 0;
        const QImage shadow = LzShadowEffect::shadowImage(QSize(int(kIcon), int(kIcon)), kIconRadius, 34, 0x336D5CE8, &pad);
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
    y += kIcon + 20;

    // Name and tagline fade in together after a quarter of the entrance.
    if (const qreal alpha = textOpacity(c); alpha > 0) {
        p.save();
        p.setOpacity(alpha);
        p.setFont(name);
        p.setPen(QColor::fromRgba(Lz::kText));
        p.drawText(QRectF(0, y, w, nameH), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(kName));
        p.setFont(tag);
        p.setPen(QColor::fromRgba(Lz::kMutedText));
        p.drawText(QRectF(0, y + nameH + 6, w, tagH), Qt::AlignHCenter | Qt::AlignVCenter,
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
        const QRectF seg(track.left() + segmentT(barValue) * (kSplashTrackW - segW), track.top(), segW, kSplashTrackH);
        p.fillRect(seg, Lz::brandGradient(seg));
        p.restore();
    }

    // Version in the corner.
    if (cornerAhead) {
        p.drawImage(corner, texts->corner);
        return;
    }
    drawVersion(p, QSizeF(w, h), dpi);
}
