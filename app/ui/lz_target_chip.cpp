/*
 * Paints the publish-target chip and the add chip. The target chip keeps two looks, m_from and
 * m_to, and a fade position m_t; current() blends them and paintEvent draws current(). Every
 * selection change therefore fades from what is on screen toward colours(). sizeHint and
 * paintEvent build widths from the same padding, icon and text measures, and minimumSizeHint lets
 * only the second text shrink, down to LzText::leastWidth.
 */
#include "ui/lz_target_chip.h"

#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Blends all four channels, alpha included, linearly by t: t at 0 gives a and t at 1 gives b.
QColor targetChipMix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QFont nameFont() { return Lz::font(13, 600); }
QFont subFont() { return Lz::font(12.5); }

} // namespace

LzTargetChip::LzTargetChip(const QString &name, const QString &second, bool valid, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_second(second), m_valid(valid), m_fade(new QVariantAnimation(this))
{
    setText(name + u' ' + sub());
    // A reader hears the account even where the chip shows that it must sign in again.
    setAccessibleName(name + u' ' + second);
    if (!valid)
        setAccessibleDescription(sub());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, LzStyle::kRound);
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_fade->setDuration(130);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    // With m_t at 1 and both looks equal, the first paint shows the resting look with no fade.
    m_from = m_to = colours();
}

QString LzTargetChip::sub() const { return m_valid ? m_second : QStringLiteral("需重新登录"); }

void LzTargetChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Taken before m_selected changes, so a change mid-fade starts from the blend now on screen.
    m_from = current();
    m_selected = selected;
    LzAccessible::tellChecked(this);
    m_to = colours();
    m_fade->stop();
    if (!isVisible()) {
        m_t = 1;
        update();
        return;
    }
    m_t = 0;
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
}

QSize LzTargetChip::sizeHint() const
{
    // Left padding 12, icon 16, gap 6, name, gap 6, second text, right padding 12: a 50-wide name
    // and an 80-wide second text give 182 by 34.
    const qreal w = 12 + 16 + 6 + QFontMetricsF(nameFont()).horizontalAdvance(m_name) + 6 +
                    QFontMetricsF(subFont()).horizontalAdvance(sub()) + 12;
    return {int(std::ceil(w)), 34};
}

QSize LzTargetChip::minimumSizeHint() const
{
    const qreal second = QFontMetricsF(subFont()).horizontalAdvance(sub());
    // cut is how much the second text may give up. At size 12.5 it keeps up to 75 pixels, so a
    // 120-wide second text can lose 45 and a 60-wide one loses nothing.
    const int cut = int(std::ceil(second)) - LzText::leastWidth(second, 12.5);
    return {sizeHint().width() - cut, 34};
}

void LzTargetChip::resizeEvent(QResizeEvent *)
{
    const bool cut = width() < sizeHint().width();
    LzText::tipWhenCut(this, text(), cut);
}

LzTargetChip::Look LzTargetChip::colours() const
{
    // Selected wins over invalid, so an invalid chip takes the brand fill and outline while
    // selected.
    if (m_selected)
        return {QColor::fromRgba(Lz::kBrandTint), QColor::fromRgba(Lz::kBrand)};
    if (!m_valid)
        return {QColor::fromRgba(Lz::kGrayFill), QColor::fromRgba(Lz::kCardOutline)};
    return {Qt::white, QColor::fromRgba(Lz::kCardOutline)};
}

LzTargetChip::Look LzTargetChip::current() const
{
    return {targetChipMix(m_from.fill, m_to.fill, m_t), targetChipMix(m_from.border, m_to.border, m_t)};
}

void LzTargetChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [fill, border] = current();
    // The 0.75 inset keeps the stroke inside the widget, and radius 17 is half the fixed 34
    // height, so the ends are fully round.
    p.setPen(QPen(border, m_selected ? 1.3 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 17, 17);
    QString icon = QStringLiteral("radio_button_unchecked");
    QColor iconColor = QColor::fromRgba(0xFFB8BECC);
    // An invalid chip shows the warning icon whether selected or not; only a valid selected chip
    // shows the check.
    if (!m_valid) {
        icon = QStringLiteral("warning_amber");
        iconColor = QColor::fromRgba(Lz::kWarning);
    } else if (m_selected) {
        icon = QStringLiteral("check_circle");
        iconColor = QColor::fromRgba(Lz::kBrand);
    }
    qreal x = 12;
    LzIcons::paint(p, QRectF(x, 9, 16, 16), icon, 16, iconColor);
    x += 22;
    p.setFont(nameFont());
    p.setPen(!m_valid     ? QColor::fromRgba(Lz::kMutedText)
             : m_selected ? QColor::fromRgba(Lz::kBrand)
                          : QColor::fromRgba(Lz::kText));
    const qreal nameW = QFontMetricsF(nameFont()).horizontalAdvance(m_name);
    p.drawText(QRectF(x, 0, nameW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    x += nameW + 6;
    p.setFont(subFont());
    p.setPen(m_valid ? QColor::fromRgba(Lz::kSecondaryText) : QColor::fromRgba(Lz::kWarning));
    // The second text gets whatever room is left, up to 10 pixels from the right edge, and elides
    // there; the name is always drawn whole.
    p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subFont()).elidedText(sub(), Qt::ElideRight, width() - x - 10));
}

LzAddChip::LzAddChip(const QString &name, QColor color, QWidget *parent) : LzHoverButton(parent), m_color(color)
{
    setText(name);
    setAccessibleName(name);
    setFixedHeight(32);
}

QSize LzAddChip::sizeHint() const
{
    // Left padding 10, badge 18, gap 7, name, gap 6, add icon 15, right padding 10, which matches
    // the x offsets paintEvent uses.
    return {int(std::ceil(10 + 18 + 7 + QFontMetricsF(Lz::font(13, 500)).horizontalAdvance(text()) + 6 + 15 + 10)), 32};
}

void LzAddChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(underMouse() ? QColor::fromRgba(Lz::kBrandOutline) : QColor::fromRgba(Lz::kCardOutline), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    QColor tint = m_color;
    tint.setAlpha(31);
    const QRectF badge(10, 7, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(badge, 5, 5);
    if (!text().isEmpty()) {
        p.setPen(m_color);
        p.setFont(Lz::font(11, 700));
        // The first character, a surrogate pair kept whole.
        const QString first = text().left(text().at(0).isHighSurrogate() ? 2 : 1);
        p.drawText(badge, Qt::AlignCenter, first);
    }
    p.setPen(QColor::fromRgba(Lz::kText));
    p.setFont(Lz::font(13, 500));
    const qreal w = QFontMetricsF(Lz::font(13, 500)).horizontalAdvance(text());
    // The name starts at 35, which is the badge's left edge plus its width and gap (10 + 18 + 7).
    p.drawText(QRectF(35, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    LzIcons::paint(p, QRectF(35 + w + 6, 8.5, 15, 15), QStringLiteral("add"), 15, QColor::fromRgba(Lz::kBrand));
}
