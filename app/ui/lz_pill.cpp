/*
 * Paints a pill whose look blends from unselected to selected by m_highlight, which runs from 0 to
 * 1. setSelected animates from the current value, so a reversal midway starts where the highlight
 * is. Each animation step repaints. LzPress runs the tap and shows the hand cursor at all times.
 */
#include "ui/lz_pill.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_press.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int kHeight = 28;
constexpr int kInset = 12;

// Linear blend per channel, alpha included: t of 0 gives a, 1 gives b, and 0.5 the midpoint.
QColor mixColor(QColor a, QColor b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

// The highlight starts at its end value, so a pill made selected shows at once without animating.
LzPill::LzPill(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected), m_highlight(selected ? 1 : 0),
      m_press(new LzPress(this, std::move(onTap), LzPress::Cursor::always)), m_anim(new QVariantAnimation(this))
{
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, LzStyle::kRound);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim->setDuration(kAnimationMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_highlight = v.toReal();
        update();
    });
}

void LzPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Stopping first and starting from m_highlight lets a quick second toggle reverse smoothly
    // instead of jumping.
    m_anim->stop();
    m_anim->setStartValue(m_highlight);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    m_anim->start();
    updateGeometry();
}

QSize LzPill::sizeHint() const
{
    // Measured semi-bold, so selecting a pill does not move its neighbours.
    const qreal w = QFontMetricsF(Lz::font(13, 600)).horizontalAdvance(text());
    // Rounding up keeps the label from being clipped; 12 pixels pad each side.
    return QSize(int(std::ceil(w)) + 2 * kInset, kHeight);
}

void LzPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const qreal t = m_highlight;
    // The tint's alpha is set to t, so halfway through the move it is drawn at half opacity, and
    // at 0 nothing is drawn.
    if (t > 0) {
        QColor tint = QColor::fromRgba(Lz::kBrandTint);
        tint.setAlphaF(t);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    // The weight changes at once on selection while the colour blends over the animation.
    p.setFont(Lz::font(13, m_selected ? 600 : 400));
    p.setPen(mixColor(QColor::fromRgba(Lz::kSecondaryText), QColor::fromRgba(Lz::kBrand), t));
    p.drawText(r, Qt::AlignCenter, text());
}
