/*
 * Draws a segmented switch in two forms sharing one set of transparent checkable buttons and one
 * animation. In the plain form the buttons call select(), which moves m_selected and slides a
 * white pill by animating m_pos, a fractional segment index. In the pill form the owner drives the
 * look through raise(), which animates m_pillAt (x the segment, y the opacity), while a tap only
 * restores the buttons' checked state and reports the tapped index. paintEvent draws the track,
 * pill and labels itself; the buttons only take input.
 */
#include "ui/lz_seg.h"

#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_icons.h"
#include "ui/lz_text_btn.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

// Plain form: the height is kHeight and the width follows the layout; m_selected starts at 0, so
// the first segment shows selected.
LzSeg::LzSeg(QStringList labels, std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_onSelect(std::move(onSelect)), m_anim(new QVariantAnimation(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUp();
}

// Pill form: m_selected starts at -1, so no segment is selected at first and m_raised begins at
// -1.
LzSeg::LzSeg(QStringList labels, LzSegPill pill, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_onSelect(std::move(onTap)), m_anim(new QVariantAnimation(this)),
      m_selected(-1), m_pill(std::move(pill))
{
    // Segments plus 4 px of track on each side, e.g. 3 segments of 76 give 3 × 76 + 8 = 236 px.
    setFixedSize(int(m_labels.size()) * m_pill->segmentWidth + 8, m_pill->height);
    setUp();
}

void LzSeg::setUp()
{
    m_anim->setDuration(150);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The one animation carries a QPointF in the pill form and a real in the plain form, so its
    // value is read by the form.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_pill)
            m_pillAt = v.toPointF();
        else
            m_pos = v.toReal();
        update();
    });
    for (int i = 0; i < m_labels.size(); ++i) {
        // The track paints the labels; the buttons take the taps and carry the names.
        auto *b = new LzTextBtn(m_labels[i], {}, Qt::transparent, 13.5, this);
        b->setCheckable(true);
        // Checks the button matching m_selected, which is segment 0 in the plain form and none in
        // the pill form.
        b->setChecked(i == m_selected);
        LzStyle::setFocusRadius(b, m_pill ? LzStyle::kRound : 10);
        m_buttons << b;
    }
    setTapsEnabled(true);
}

void LzSeg::setTapsEnabled(bool enabled)
{
    m_tapsEnabled = enabled;
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The plain form always selects on a tap; enabled is ignored there.
        if (!m_pill) {
            m_buttons[i]->setOnTap([this, i] { select(i); });
            continue;
        }
        // With taps off the pill form's buttons get an empty callback.
        m_buttons[i]->setOnTap(enabled ? std::function<void()>([this, i] {
            // A checkable button toggles itself on a click; what is raised decides.
            for (int j = 0; j < m_buttons.size(); ++j)
                m_buttons[j]->setChecked(j == m_raised);
            // The callback is copied before being called.
            if (auto action = m_onSelect)
                action(i);
        })
                                       : std::function<void()>());
    }
}

void LzSeg::select(int index)
{
    // An index outside the labels leaves everything unchanged, including the buttons' checked
    // state.
    if (index < 0 || index >= m_labels.size())
        return;
    // Re-selecting the current index still resets the checked states, but neither animates nor
    // calls onSelect.
    const bool changed = index != m_selected;
    m_selected = index;
    // A checkable button toggles itself on a click; the selection decides.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    if (!changed)
        return;
    // Stopping first lets a new selection start from wherever m_pos stands mid-slide.
    m_anim->stop();
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(qreal(index));
    m_anim->start();
    update();
    if (auto action = m_onSelect)
        action(index);
}

void LzSeg::raise(int index)
{
    // An index past the last label becomes -1; any negative index raises nothing and the pill
    // fades where it stands.
    if (index >= m_labels.size())
        index = -1;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    if (index == m_raised)
        return;
    m_raised = index;
    // Towards the raised segment, or fading out where the pill stands.
    const QPointF target(index < 0 ? m_pillAt.x() : index, index < 0 ? 0 : 1);
    // A fully faded pill appears in place at the target. Example: hidden pill, raise(2) animates
    // (2,0) to (2,1); from segment 1 visible, raise(3) slides (1,1) to (3,1); raise(-1) then fades
    // (3,1) to (3,0).
    const QPointF start = m_pillAt.y() == 0 ? QPointF(target.x(), 0) : m_pillAt;
    m_anim->stop();
    // While hidden the pill jumps straight to its end state.
    if (!isVisible()) {
        m_pillAt = target;
        update();
        return;
    }
    m_anim->setStartValue(start);
    m_anim->setEndValue(target);
    m_anim->start();
}

void LzSeg::resizeEvent(QResizeEvent *)
{
    const int n = int(m_buttons.size());
    for (int i = 0; i < n; ++i) {
        // Pill buttons sit on the 4 px inset at fixed widths; plain buttons split the whole width
        // by integer division.
        if (m_pill)
            m_buttons[i]->setGeometry(4 + i * m_pill->segmentWidth, 4, m_pill->segmentWidth, height() - 8);
        else
            m_buttons[i]->setGeometry(i * width() / n, 0, width() / n, height());
    }
}

void LzSeg::paintPill(QPainter &p)
{
    const int segW = m_pill->segmentWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(Lz::kGrayFill));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // An opacity of 0 draws no pill, only the track and labels.
    if (m_pillAt.y() > 0) {
        p.setOpacity(m_pillAt.y());
        const QRectF pill(4 + m_pillAt.x() * segW, 4, segW, height() - 8);
        // A translucent copy 1 px lower acts as the pill's shadow.
        p.setBrush(QColor(0x14, 0x18, 0x28, 0x14));
        p.drawRoundedRect(pill.translated(0, 1), pill.height() / 2, pill.height() / 2);
        p.setBrush(Qt::white);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setOpacity(1);
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        const bool on = i == m_raised;
        const QColor c = QColor::fromRgba(on ? Lz::kBrand : Lz::kSecondaryText);
        const QFont f = Lz::font(13, on ? 600 : 500);
        const qreal textW = QFontMetricsF(f).horizontalAdvance(m_labels[i]);
        // Icon (15) plus gap (5) plus text is centred in the segment: segW 76 and textW 36 give w
        // 56, so x = 4 + i × 76 + 10.
        const qreal w = 15 + 5 + textW;
        const qreal x = 4 + i * segW + (segW - w) / 2;
        const qreal cy = height() / 2.0;
        // A missing icon entry comes back as an empty string from value().
        LzIcons::paint(p, QRectF(x, cy - 7.5, 15, 15), m_pill->icons.value(i), 15, c);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(x + 20, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, m_labels[i]);
    }
}

void LzSeg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_pill) {
        paintPill(p);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(Lz::kGrayFill));
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    // qMax keeps the divisor at least 1 when there are no labels.
    const qreal segW = (width() - 8) / qreal(qMax<qsizetype>(1, m_labels.size()));
    // m_pos is fractional during a slide, so the pill lands between segments.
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
