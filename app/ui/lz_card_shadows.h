#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QPainter;

// Paints the resting card shadow under cards that sit somewhere inside it, so those cards can be
// flat: a card with a graphics effect renders itself and all its content again on every update
// inside it (each keystroke in one of its inputs), which a long form cannot afford.
class LzCardShadows : public QWidget
{
    Q_OBJECT
public:
    explicit LzCardShadows(QWidget *parent = nullptr);

    // card must be a descendant with an opaque fill (as LzCard's); its shadow follows its geometry
    // and visibility.
    void addCard(QWidget *card, qreal radius = 14);
    // Paints, in w's coordinates, the shadows that fall inside w (a descendant): a widget that
    // paints itself opaque over the page calls it to keep what this widget would show beneath it.
    void paintUnder(QPainter &p, const QWidget *w);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The card's place in this widget's coordinates.
    QRect rectOf(const QWidget *card) const;
    // Paints the shadows that reach into area (this widget's coordinates).
    void paintShadows(QPainter &p, const QRect &area);

    struct Entry
    {
        QPointer<QWidget> card;
        qreal radius;
        QImage shadow; // of a small box, drawn in nine slices
        int pad = 0;
    };
    QList<Entry> m_cards;
};
