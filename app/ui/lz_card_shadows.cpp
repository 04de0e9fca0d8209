#include "ui/lz_card_shadows.h"

#include "start/lz.h"
#include "start/lz_shadow_effect.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>

#include <cmath>

LzCardShadows::LzCardShadows(QWidget *parent) : QWidget(parent) {}

namespace {

// Reaches past the blur of the resting shadow on every side.
QMargins shadowMargins()
{
    static const QMargins margins = [] {
        int pad = 0;
        LzShadowEffect::shadowImage(QSize(1, 1), 0, Lz::kCardRest.blur, Lz::kCardRest.color, &pad);
        const int dy = int(std::ceil(Lz::kCardRest.dy));
        return QMargins(pad + 1, pad + 1, pad + 1, pad + dy + 1);
    }();
    return margins;
}

} // namespace

void LzCardShadows::addCard(QWidget *card, qreal radius)
{
    m_cards.removeIf([](const Entry &e) { return !e.card; });
    m_cards.append(Entry{card, radius, {}, 0});
    card->installEventFilter(this);
    update();
}

bool LzCardShadows::eventFilter(QObject *watched, QEvent *e)
{
    // Only the shadow that changed is drawn again, where it was and where it is now: the ring around
    // the card (the card's own place repaints with the card).
    auto *card = qobject_cast<QWidget *>(watched);
    if (!card || !isAncestorOf(card))
        return QWidget::eventFilter(watched, e);
    // An opaque card paints what lies beneath it itself (paintUnder), so the ring stops at it.
    // Only the cards that reach into the ring are taken out of it: a region operation per card of a
    // long column on every move would grow with the square of the column.
    const auto ring = [this](const QRect &r) {
        const QRect around = r.marginsAdded(shadowMargins());
        QRegion out = QRegion(around) - QRegion(r);
        for (const Entry &other : std::as_const(m_cards)) {
            if (!other.card || !other.card->testAttribute(Qt::WA_OpaquePaintEvent))
                continue;
            const QRect covered = rectOf(other.card);
            if (covered.intersects(around) && other.card->isVisibleTo(this))
                out -= covered;
        }
        return out;
    };
    const QRect now = rectOf(card);
    switch (e->type()) {
    case QEvent::Move:
        update(ring(now) + ring(now.translated(static_cast<QMoveEvent *>(e)->oldPos() - card->pos())));
        break;
    case QEvent::Resize:
        update(ring(now) + ring(QRect(now.topLeft(), static_cast<QResizeEvent *>(e)->oldSize())));
        break;
    case QEvent::Show:
    case QEvent::Hide:
        update(now.marginsAdded(shadowMargins()));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

QRect LzCardShadows::rectOf(const QWidget *card) const
{
    // A card right in this widget has its place at hand; a deeper one is mapped up the chain.
    return card->parentWidget() == this ? card->geometry() : QRect(card->mapTo(this, QPoint(0, 0)), card->size());
}

void LzCardShadows::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintShadows(p, event->rect());
}

void LzCardShadows::paintUnder(QPainter &p, const QWidget *w)
{
    const QRect area(w->mapTo(this, QPoint(0, 0)), w->size());
    p.save();
    p.translate(-area.topLeft());
    p.setClipRect(area, Qt::IntersectClip);
    paintShadows(p, area);
    p.restore();
}

void LzCardShadows::paintShadows(QPainter &p, const QRect &area)
{
    const QMargins around = shadowMargins();
    for (Entry &e : m_cards) {
        if (!e.card)
            continue;
        const QRect card = rectOf(e.card);
        if (!area.intersects(card.marginsAdded(around)) || !e.card->isVisibleTo(this))
            continue;
        // The shadow of a small box cut in nine: away from the corners a box shadow is the same all
        // along an edge, so the edge strips stretch to any size and the blur is done once.
        if (e.shadow.isNull()) {
            int pad = 0;
            LzShadowEffect::shadowImage(QSize(1, 1), e.radius, Lz::kCardRest.blur, Lz::kCardRest.color, &pad);
            const int side = 2 * (int(std::ceil(e.radius)) + 2 * pad) + 2;
            e.shadow = LzShadowEffect::shadowImage(QSize(side, side), e.radius, Lz::kCardRest.blur,
                                                   Lz::kCardRest.color, &e.pad);
        }
        const QRect box = card.translated(0, int(Lz::kCardRest.dy));
        const QRect out = box.adjusted(-e.pad, -e.pad, e.pad, e.pad);
        const int c = 2 * e.pad + int(std::ceil(e.radius)); // corner slice
        const int sw = e.shadow.width();
        const int sh = e.shadow.height();
        if (out.width() < 2 * c || out.height() < 2 * c)
            continue;
        const int xs[4] = {0, c, sw - c, sw};
        const int ys[4] = {0, c, sh - c, sh};
        const int xt[4] = {out.left(), out.left() + c, out.right() + 1 - c, out.right() + 1};
        const int yt[4] = {out.top(), out.top() + c, out.bottom() + 1 - c, out.bottom() + 1};
        // What lies under the card's own fill is not drawn: the middle, and the inner part of each
        // edge strip (those map one to one across the edge, so target and source lose the same).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (i == 1 && j == 1)
                    continue;
                QRect t(QPoint(xt[i], yt[j]), QPoint(xt[i + 1] - 1, yt[j + 1] - 1));
                QRect s(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
                QMargins under;
                if (i == 1 && j == 0)
                    under.setBottom(qMax(0, t.bottom() - card.top() + 1));
                else if (i == 1 && j == 2)
                    under.setTop(qMax(0, card.bottom() + 1 - t.top()));
                else if (i == 0 && j == 1)
                    under.setRight(qMax(0, t.right() - card.left() + 1));
                else if (i == 2 && j == 1)
                    under.setLeft(qMax(0, card.right() + 1 - t.left()));
                t = t.marginsRemoved(under);
                s = s.marginsRemoved(under);
                if (t.isValid() && area.intersects(t))
                    p.drawImage(t, e.shadow, s);
            }
    }
}
