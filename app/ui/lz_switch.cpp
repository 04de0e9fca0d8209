/*
 * Draws and animates an on/off switch, alone or with a label at its right, on a QAbstractButton. A
 * click never flips the state itself: it calls the owner's callback with the opposite of m_on, and
 * only setOn() changes m_on, the checked flag and the knob. m_pos runs from 0 (off) to 1 (on). The
 * animation drives m_pos, and paintEvent derives both the track colour and the knob position from
 * it, so the two always move together.
 */
#include "ui/lz_switch.h"

#include "start/lz.h"
#include "start/lz_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {
// The labelled row.
constexpr int kTrackW = 34;
constexpr int kTrackH = 20;
constexpr int kLabelGap = 8;
constexpr int kRowH = 28;

// Blends each RGB channel linearly from a to b by t, and the result is opaque whatever a and b
// carry. With t at 0.5 and channel values 0.2 and 0.6, that channel comes out 0.4.
QColor between(QColor a, QColor b, qreal t)
{
    QColor c;
    c.setRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
              a.blueF() + (b.blueF() - a.blueF()) * t);
    return c;
}
} // namespace

LzSwitch::LzSwitch(bool on, std::function<void(bool)> onToggle, LzSwitchOptions options, QWidget *parent)
    : QAbstractButton(parent), m_options(options), m_on(on), m_pos(on ? 1 : 0), m_onToggle(std::move(onToggle)),
      m_anim(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, LzStyle::kRound);
    setProperty(LzStyle::kToggle, true); // Space alone toggles it
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim->setDuration(150);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
    // Copies the callback before calling it, so the call still has it if it replaces m_onToggle or
    // destroys the switch.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto action = m_onToggle)
            action(!m_on);
    });
}

LzSwitch::LzSwitch(const QString &label, bool on, std::function<void(bool)> onToggle, QWidget *parent)
    : LzSwitch(on, std::move(onToggle), {}, parent)
{
    m_labelled = true;
    setText(label);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(Lz::font(13));
}

// Unlabelled, the size is fixed by the form. Labelled, it is track, gap, the label's width rounded
// up, and two spare pixels: a label 60.3 wide gives 34 + 8 + 61 + 2 = 105 by 28.
QSize LzSwitch::sizeHint() const
{
    if (!m_labelled)
        return m_options.small ? QSize(36, 20) : QSize(40, 22);
    const QFontMetricsF fm(font());
    return QSize(kTrackW + kLabelGap + int(std::ceil(fm.horizontalAdvance(text()))) + 2, kRowH);
}

void LzSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    setChecked(on);
    // Stopping first and then starting from the current m_pos lets a reversal mid-slide turn back
    // from where the knob is drawn.
    m_anim->stop();
    if (!isVisible()) {
        // Nothing to watch: straight to the end.
        m_pos = on ? 1 : 0;
        update();
        return;
    }
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

void LzSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = m_labelled ? QRectF(0.5, (height() - kTrackH) / 2.0, kTrackW, kTrackH)
                                    : QRectF(0.5, 0.5, width() - 1.0, height() - 1.0);
    const QColor off = QColor::fromRgba(m_labelled ? 0xFFD8DCE8 : m_options.small ? 0xFFD0D5DD : 0xFFD5D9E3);
    QColor fill = between(off, QColor::fromRgba(Lz::kBrand), m_pos);
    if (!isEnabled())
        fill.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is the track height less 2 pixels on each side, and it travels the rest of the
    // width. A 40 by 22 switch has a 39 by 21 track, a 17-pixel knob and 18 pixels of travel.
    const qreal d = track.height() - 4;
    const QRectF knob(track.left() + 2 + (track.width() - 4 - d) * m_pos, track.top() + 2, d, d);
    if (!m_labelled && !m_options.small) {
        p.setBrush(QColor(0x14, 0x18, 0x28, 0x22));
        p.drawEllipse(knob.translated(0, 0.8));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    if (m_labelled) {
        p.setPen(QColor::fromRgba(Lz::kText));
        p.setFont(font());
        p.drawText(QRectF(kTrackW + kLabelGap, 0, width() - kTrackW - kLabelGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
