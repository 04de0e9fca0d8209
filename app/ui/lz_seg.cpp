#include "ui/lz_seg.h"

#include "ui/lz.h"
#include "ui/lz_text_btn.h"

#include <QPainter>
#include <QVariantAnimation>

LzSeg::LzSeg(QStringList labels, std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_onSelect(std::move(onSelect)), m_anim(new QVariantAnimation(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim->setDuration(150);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
    for (int i = 0; i < m_labels.size(); ++i) {
        // The track paints the labels; the buttons take the taps and carry the names.
        auto *b = new LzTextBtn(m_labels[i], [this, i] { select(i); }, Qt::transparent, 13.5, this);
        b->setCheckable(true);
        b->setChecked(i == m_selected);
        m_buttons << b;
    }
}

void LzSeg::select(int index)
{
    if (index < 0 || index >= m_labels.size())
        return;
    const bool changed = index != m_selected;
    m_selected = index;
    // A checkable button toggles itself on a click; the selection decides.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    if (!changed)
        return;
    m_anim->stop();
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(qreal(index));
    m_anim->start();
    update();
    if (auto action = m_onSelect)
        action(index);
}

void LzSeg::resizeEvent(QResizeEvent *)
{
    const int n = int(m_buttons.size());
    for (int i = 0; i < n; ++i)
        m_buttons[i]->setGeometry(i * width() / n, 0, width() / n, height());
}

void LzSeg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(Lz::kGrayFill));
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    const qreal segW = (width() - 8) / qreal(qMax<qsizetype>(1, m_labels.size()));
    const QRectF pill(4 + m_pos * segW, 4, segW, height() - 8);
    p.setBrush(QColor(0x14, 0x18, 0x28, 0x10));
    p.drawRoundedRect(pill.translated(0, 1), 8, 8);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pill, 8, 8);
    for (int i = 0; i < m_labels.size(); ++i) {
        const bool on = i == m_selected;
        p.setFont(Lz::font(13.5, on ? 600 : 400));
        p.setPen(QColor::fromRgba(on ? Lz::kText : Lz::kSecondaryText));
        p.drawText(QRectF(4 + i * segW, 0, segW, height()), Qt::AlignCenter, m_labels[i]);
    }
}
