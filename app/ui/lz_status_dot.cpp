/*
 * Paints a pill-shaped status badge: a tinted capsule, a 6 px coloured dot and a label in the
 * dot's colour. The state is ok or not, with pending taking precedence over both, and setState()
 * updates the label, accessible name, size hint and paint together.
 */
#include "ui/lz_status_dot.h"

#include "ui/lz_accessible.h"

#include "start/lz.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kDot = 6;
QFont dotFont()
{
    return Lz::font(11.5, 500);
}
} // namespace

LzStatusDot::LzStatusDot(bool ok, const QString &label, bool pending, QWidget *parent)
    : QWidget(parent), m_ok(ok), m_label(label), m_pending(pending)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LzStatusDot::setState(bool ok, const QString &label, bool pending)
{
    m_ok = ok;
    m_label = label;
    m_pending = pending;
    LzAccessible::setName(this, label);
    // The width follows the label, so the layout is told the hint changed.
    updateGeometry();
    update();
}

QColor LzStatusDot::dotColor() const
{
    // Pending wins over ok, so ok is ignored while pending.
    if (m_pending)
        return QColor::fromRgba(Lz::kWarning);
    return QColor::fromRgba(m_ok ? Lz::kSuccess : Lz::kDanger);
}

QColor LzStatusDot::tint() const
{
    if (m_pending)
        return QColor::fromRgba(0xFFFFF4E5);
    return QColor::fromRgba(m_ok ? 0xFFE7F8F0 : 0xFFFEECEB);
}

QSize LzStatusDot::sizeHint() const
{
    const QFontMetricsF fm(dotFont());
    // 9 padding, 6 dot, 5 gap, text, 9 padding: a 40 px label gives 69 px, and the height is the
    // font height plus 10.
    return QSize(int(std::ceil(9 + kDot + 5 + fm.horizontalAdvance(m_label) + 9)), int(std::ceil(fm.height() + 10)));
}

void LzStatusDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(tint());
    // Half the height up to 20 makes short badges full capsules.
    const qreal radius = qMin<qreal>(20, r.height() / 2);
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(dotColor());
    p.drawEllipse(QRectF(9, r.center().y() - kDot / 2, kDot, kDot));
    p.setFont(dotFont());
    p.setPen(dotColor());
    // The label starts at x 20 (9 + 6 + 5) and fills the rest of the width.
    p.drawText(QRectF(9 + kDot + 5, 0, r.width() - 9 - kDot - 5, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}
