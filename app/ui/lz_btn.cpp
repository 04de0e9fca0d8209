/*
 * Draws and sizes the kit's button from its options and the metrics its size flags pick. LzPress
 * takes presses and hover and drives the ripple through signals. refreshState turns the action and
 * the loading flag into the enabled state, the press's hold, the spinner's run and the shadow's
 * strength, so each setter that changes one of these ends in it. sizeHint measures the label once
 * per text. paintEvent draws the fill, the hover and ripple overlays, then the icon or spinner and
 * the elided label, centred when they fit.
 */
#include "ui/lz_btn.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"
#include "ui/lz_ripple.h"
#include "start/lz_shadow_effect.h"
#include "ui/lz_spinner.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

QString toString(LzBtnKind kind)
{
    static const char *const names[] = {"primary", "plain", "ghost", "danger", "soft"};
    // The kind's index picks its name from the table, so the table must follow the enum's order.
    return QStringLiteral("LzBtnKind.") + QLatin1String(names[int(kind)]);
}

LzBtn::Metrics LzBtn::metricsFor(bool small, bool tiny)
{
    // Tiny is tested first, so it wins when both flags are set. Values go in Metrics order
    // (height, inset, label size, radius, icon size, spinner size): a small button is 30 high,
    // with 12 of inset on each side.
    if (tiny)
        return {26, 10, 12, 7, 15, 13};
    if (small)
        return {30, 12, 12.5, 8, 15.5, 13.5};
    return {36, 16, 13.5, 9, 16.5, 14.5};
}

QColor LzBtn::foreground(LzBtnKind kind)
{
    switch (kind) {
    case LzBtnKind::primary:
        return Qt::white;
    case LzBtnKind::plain:
    case LzBtnKind::ghost:
        return QColor::fromRgba(Lz::kSecondaryText);
    case LzBtnKind::danger:
        return QColor::fromRgba(Lz::kDanger);
    case LzBtnKind::soft:
        return QColor::fromRgba(Lz::kBrand);
    }
    // Reached only when kind holds a value outside the enum.
    return QColor::fromRgba(Lz::kText);
}

// m_metrics is read from m_opt, which is declared before it and so is set first; the press, ripple
// and spinner are made with the button as their parent.
LzBtn::LzBtn(const QString &label, std::function<void()> onPressed, LzBtnOptions options, QWidget *parent)
    : QAbstractButton(parent), m_opt(std::move(options)), m_metrics(metricsFor(m_opt.small, m_opt.tiny)),
      m_press(new LzPress(this, std::move(onPressed))), m_ripple(new LzRipple(this)), m_spinner(new LzSpinner(this))
{
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, m_metrics.radius);
    // Hover changes only the painted overlay, so a repaint is enough.
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
    connect(m_press, &LzPress::pressedAt, m_ripple, &LzRipple::press);
    connect(m_press, &LzPress::released, m_ripple, &LzRipple::release);
    // Block buttons take any width given, others at most their hint; the height is always the
    // metrics' height.
    setSizePolicy(m_opt.block ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Only a primary button without a custom fill gets the shadow; setKind keeps the same rule.
    if (m_opt.kind == LzBtnKind::primary && !m_opt.fill.isValid()) {
        m_shadow = new LzShadowEffect(this);
        m_shadow->setRadius(m_metrics.radius);
        setGraphicsEffect(m_shadow);
    }
    refreshState();
}

bool LzBtn::offLook() const
{
    return !active() && m_opt.offFill.isValid();
}

bool LzBtn::active() const
{
    return isEnabled() && !m_opt.loading;
}

bool LzBtn::spinnerShown() const
{
    return m_opt.loading;
}

QColor LzBtn::spinnerColor() const
{
    // White on the gradient or a custom fill, the brand colour on the light kinds.
    return m_opt.kind == LzBtnKind::primary || m_opt.fill.isValid() ? QColor(Qt::white) : QColor::fromRgba(Lz::kBrand);
}

void LzBtn::setLoading(bool loading)
{
    if (m_opt.loading == loading)
        return;
    m_opt.loading = loading;
    // The width stays: the spinner takes the icon's place, and the label gives way to it.
    refreshState();
}

void LzBtn::setOnPressed(std::function<void()> onPressed)
{
    // Whether an action is set decides the enabled state, so refreshState must follow.
    m_press->setOnTap(std::move(onPressed));
    refreshState();
}

void LzBtn::setIcon(const QString &icon)
{
    m_opt.icon = icon;
    // The cache is keyed on the label only, so it is cleared here: the icon adds its width to the
    // hint.
    m_hint = QSize();
    updateGeometry();
    update();
}

void LzBtn::setKind(LzBtnKind kind)
{
    if (kind == m_opt.kind)
        return;
    m_opt.kind = kind;
    const bool shadow = kind == LzBtnKind::primary && !m_opt.fill.isValid();
    if (shadow && !m_shadow) {
        m_shadow = new LzShadowEffect(this);
        m_shadow->setRadius(m_metrics.radius);
        setGraphicsEffect(m_shadow);
    } else if (!shadow && m_shadow) {
        setGraphicsEffect(nullptr); // deletes it
        m_shadow = nullptr;
    }
    refreshState();
}

void LzBtn::refreshState()
{
    // Loading leaves the button enabled: a disabled one would give its focus away.
    setEnabled(m_press->hasAction()); // the press follows with the cursor
    // Holding the press while loading is what refuses presses, even though the button stays
    // enabled.
    m_press->setHeld(m_opt.loading);
    const bool enabled = active();
    m_spinner->setRunning(m_opt.loading);
    if (m_shadow) {
        QColor c = QColor::fromRgba(Lz::kPrimaryBtn.color);
        if (!enabled)
            c.setAlphaF(offLook() ? 0 : c.alphaF() * 0.6);
        m_shadow->setShadow(c, Lz::kPrimaryBtn.dy, Lz::kPrimaryBtn.blur);
    }
    update();
}

QFont LzBtn::labelFont() const
{
    return Lz::font(m_metrics.labelSize, 500);
}

qreal LzBtn::contentWidth(qreal textWidth, bool loading) const
{
    // The lead is the spinner or icon plus a 6 px gap before the label; with default metrics and
    // an icon it is 16.5 + 6 = 22.5.
    qreal lead = 0;
    if (loading)
        lead = m_metrics.spinnerSize + 6;
    else if (!m_opt.icon.isEmpty())
        lead = m_metrics.iconSize + 6;
    return lead + textWidth;
}

QSize LzBtn::sizeHint() const
{
    // Layouts ask often; the label is measured again only when it changed.
    if (m_hint.isValid() && m_hintLabel == text())
        return m_hint;
    const QFontMetricsF fm(labelFont());
    // Measured as if not loading, so the spinner never changes the width. For example, a 60 px
    // label with no icon gives 60 + 2 × 16 = 92, so the hint is 92 × 36.
    const qreal w = contentWidth(fm.horizontalAdvance(text()), false) + 2 * m_metrics.inset;
    m_hintLabel = text();
    m_hint = QSize(int(std::ceil(w)), m_metrics.height);
    return m_hint;
}

QSize LzBtn::minimumSizeHint() const
{
    // A button never gives up its label.
    return sizeHint();
}

void LzBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = active();
    const bool off = offLook();
    // An inactive button without offFill is drawn at 60% opacity; the offFill look stays undimmed.
    if (!enabled && !off)
        p.setOpacity(0.6);
    const QRectF r = QRectF(rect());
    const qreal rad = m_metrics.radius;
    QPainterPath shape;
    shape.addRoundedRect(r, rad, rad);

    if (off) {
        p.fillPath(shape, m_opt.offFill);
    } else {
        // A custom fill takes the primary branch whatever the kind.
        switch (m_opt.fill.isValid() ? LzBtnKind::primary : m_opt.kind) {
        case LzBtnKind::primary:
            if (m_opt.fill.isValid())
                p.fillPath(shape, m_opt.fill);
            else
                p.fillPath(shape, Lz::brandGradient(r));
            break;
        case LzBtnKind::plain:
            p.fillPath(shape, QColor::fromRgba(Lz::kGrayFill));
            break;
        case LzBtnKind::ghost:
            p.fillPath(shape, Qt::white);
            LzBorder{QColor::fromRgba(Lz::kLine), 1, rad}.paint(p, r);
            break;
        case LzBtnKind::danger:
            p.fillPath(shape, QColor::fromRgba(Lz::kDangerTint));
            break;
        case LzBtnKind::soft:
            p.fillPath(shape, QColor::fromRgba(Lz::kBrandTint));
            break;
        }
    }
    QColor fg = m_opt.fill.isValid() || off ? QColor(Qt::white) : foreground(m_opt.kind);
    // Hover and ripple are drawn only while active, in the foreground colour at 8% and 12% alpha.
    if (enabled && m_press->hovered()) {
        QColor overlay = fg;
        overlay.setAlphaF(0.08);
        p.fillPath(shape, overlay);
    }
    if (enabled) {
        QColor ink = fg;
        ink.setAlphaF(0.12);
        m_ripple->paint(p, shape, ink);
    }
    // This comes on top of the 0.6 opacity, so an opaque label ends near 0.3.
    if (!enabled && !off)
        fg.setAlphaF(fg.alphaF() * 0.5);

    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal avail = r.width() - 2 * m_metrics.inset;
    qreal lead = contentWidth(0, m_opt.loading);
    // The room left for the label after the lead. For example, 92 wide and loading with no icon:
    // 92 − 32 − (14.5 + 6) leaves 39.5 px.
    QString label = fm.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, avail - lead));
    // Busy in the width of its label alone: the spinner stands in the middle, in place of a cut label.
    if (m_opt.loading && m_opt.icon.isEmpty() && label != text()) {
        label.clear();
        // The spinner stands alone, with no gap after it.
        lead = m_metrics.spinnerSize;
    }
    const qreal total = lead + fm.horizontalAdvance(label);
    // Centred when it fits, but never nearer the left edge than the inset: 120 wide with content
    // 60 wide starts at 30.
    qreal x = r.left() + qMax<qreal>(m_metrics.inset, (r.width() - total) / 2);
    const qreal cy = r.center().y();
    if (m_opt.loading) {
        const qreal s = m_metrics.spinnerSize;
        QColor sc = off ? QColor(Qt::white) : spinnerColor();
        if (!enabled && !off)
            sc.setAlphaF(sc.alphaF() * 0.5);
        m_spinner->paint(p, QRectF(x, cy - s / 2, s, s), 1.8, sc);
        // The label follows the spinner or icon after the same 6 px gap counted in contentWidth.
        x += s + 6;
    } else if (!m_opt.icon.isEmpty()) {
        const qreal s = m_metrics.iconSize;
        LzIcons::paint(p, QRectF(x, cy - s / 2, s, s), m_opt.icon, s, fg);
        x += s + 6;
    }
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               label);
}
