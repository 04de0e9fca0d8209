#include "ui/lz_switch.h"

#include "ui/lz.h"

#include <QPainter>
#include <QVariantAnimation>

LzSwitch::LzSwitch(bool on, std::function<void(bool)> onToggle, LzSwitchOptions options, QWidget *parent)
    : QAbstractButton(parent), m_options(options), m_on(on), m_pos(on ? 1 : 0), m_onToggle(std::move(onToggle)),
      m_anim(new QVariantAnimation(this))
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim->setDuration(150);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto action = m_onToggle)
            action(!m_on);
    });
}

void LzSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    setChecked(on);
    m_anim->stop();
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

void LzSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, 0.5, width() - 1.0, height() - 1.0);
    const QColor off = QColor::fromRgba(m_options.small ? 0xFFD0D5DD : 0xFFD5D9E3);
    const QColor on = QColor::fromRgba(Lz::kBrand);
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * m_pos, off.greenF() + (on.greenF() - off.greenF()) * m_pos,
                 off.blueF() + (on.blueF() - off.blueF()) * m_pos);
    if (!isEnabled())
        fill.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    const QRectF knob(track.left() + 2 + (track.width() - 4 - d) * m_pos, track.top() + 2, d, d);
    if (!m_options.small) {
        p.setBrush(QColor(0x14, 0x18, 0x28, 0x22));
        p.drawEllipse(knob.translated(0, 0.8));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}
