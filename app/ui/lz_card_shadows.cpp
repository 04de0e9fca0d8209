#include "ui/lz_card_shadows.h"

#include "ui/lz.h"
#include "ui/lz_shadow_effect.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

LzCardShadows::LzCardShadows(QWidget *parent) : QWidget(parent) {}

void LzCardShadows::addCard(QWidget *card, qreal radius)
{
    m_cards.append(Entry{card, radius, {}, 0});
    card->installEventFilter(this);
    update();
}

bool LzCardShadows::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void LzCardShadows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (Entry &e : m_cards) {
        if (!e.card || !e.card->isVisibleTo(this))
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
        const QRect box(e.card->mapTo(this, QPoint(0, 0) + QPoint(0, int(Lz::kCardRest.dy))), e.card->size());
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
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawImage(QRect(QPoint(xt[i], yt[j]), QPoint(xt[i + 1] - 1, yt[j + 1] - 1)), e.shadow,
                            QRect(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1)));
    }
}
