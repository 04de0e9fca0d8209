/*
 * Builds the kit's card: the widget paints a rounded fill and outline, its content sits in a
 * column layout, and a shadow effect is added unless the card is flat and has no action. With an
 * action, LzPress reports hover. setHovered switches the outline at once and runs a 160 ms
 * animation, whose value applyHover turns into a shadow mixed between the resting and hovered
 * looks and a lift of up to 2 px.
 */
#include "ui/lz_card.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_press.h"
#include "start/lz_shadow_effect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor mixRgb(QRgb a, QRgb b, qreal t)
{
    const QColor ca = QColor::fromRgba(a), cb = QColor::fromRgba(b);
    // Every channel, alpha included, moves linearly: t of 0 gives a, t of 1 gives b.
    return QColor::fromRgbF(ca.redF() + (cb.redF() - ca.redF()) * t, ca.greenF() + (cb.greenF() - ca.greenF()) * t,
                            ca.blueF() + (cb.blueF() - ca.blueF()) * t,
                            ca.alphaF() + (cb.alphaF() - ca.alphaF()) * t);
}

// The card's column: a card taller than its content keeps the content at the top, at the height
// its width needs (a layout aligned to the top would take the one-line hint of wrapping text).
class CardColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect &r) override
    {
        QRect used = r;
        // Shortened only when the column does not want to grow vertically: a 300 high card that
        // needs 120 lays its content out in the top 120.
        if (!(expandingDirections() & Qt::Vertical)) {
            const int need = hasHeightForWidth() ? heightForWidth(r.width()) : sizeHint().height();
            used.setHeight(qMin(r.height(), need));
        }
        QVBoxLayout::setGeometry(used);
    }
};

} // namespace

LzCard::LzCard(QWidget *child, LzCardOptions options, QWidget *parent)
    : QWidget(parent), m_opt(std::move(options)), m_body(new CardColumn(this))
{
    m_body->setContentsMargins(m_opt.padding);
    m_body->setSpacing(0);
    if (child)
        m_body->addWidget(child);
    // A tappable card always has a shadow, even a flat one; applyHover writes to it without
    // checking.
    if (!m_opt.flat || m_opt.onTap) {
        m_shadow = new LzShadowEffect(this);
        m_shadow->setRadius(m_opt.radius);
        m_shadow->setShadow(QColor::fromRgba(Lz::kCardRest.color), Lz::kCardRest.dy, Lz::kCardRest.blur);
        setGraphicsEffect(m_shadow);
    }
    if (m_opt.onTap) {
        m_press = new LzPress(this, m_opt.onTap);
        LzStyle::setFocusRadius(this, m_opt.radius);
        connect(m_press, &LzPress::hoveredChanged, this, &LzCard::setHovered);
        m_hoverAnim = new QVariantAnimation(this);
        m_hoverAnim->setDuration(160);
        m_hoverAnim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_hoverAnim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { applyHover(v.toReal()); });
    }
}

QColor LzCard::outlineColor() const
{
    if (m_opt.onTap && m_hovered)
        return QColor::fromRgba(Lz::kBrandOutline);
    return m_opt.border.isValid() ? m_opt.border : QColor::fromRgba(Lz::kCardOutline);
}

qreal LzCard::lift() const
{
    return m_shadow ? m_shadow->lift() : 0;
}

void LzCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the 1 px pen falls on whole pixels; the radius shrinks by the
    // same amount.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(outlineColor(), 1));
    p.setBrush(m_opt.color.isValid() ? m_opt.color : QColor(Qt::white));
    p.drawRoundedRect(r, m_opt.radius - 0.5, m_opt.radius - 0.5);
}

// As LzHoverTile: the leave sent on the way out must not reach the card's own parts.
LzCard::~LzCard()
{
    if (m_press)
        m_press->disconnect(this);
}

void LzCard::setHovered(bool hovered)
{
    if (!m_opt.onTap || hovered == m_hovered)
        return;
    m_hovered = hovered;
    update(); // the outline changes at once
    // Starting from the running value keeps a reversed hover from jumping; from rest it starts at
    // the opposite end.
    const qreal from = m_hoverAnim->state() == QAbstractAnimation::Running ? m_hoverAnim->currentValue().toReal()
                                                                           : (hovered ? 0.0 : 1.0);
    m_hoverAnim->stop();
    m_hoverAnim->setStartValue(from);
    m_hoverAnim->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnim->start();
}

void LzCard::applyHover(qreal t)
{
    const auto &a = Lz::kCardRest;
    const auto &b = Lz::kCardHover;
    // Colour, offset and blur each move from the resting values toward the hovered ones by t.
    m_shadow->setShadow(mixRgb(a.color, b.color, t), a.dy + (b.dy - a.dy) * t, a.blur + (b.blur - a.blur) * t);
    m_shadow->setLift(2 * t);
}
