#pragma once

#include "ui/lz_spinner_view.h"

#include <QList>
#include <QWidget>

// Holds the place of a spinner in a layout inside a card, while the spinner itself sits on host, the
// card's parent, over that place. Its frames then repaint only the spinner: a card with a shadow
// effect is not rendered again for each one. The spinner shows while the slot does.
class LzSpinnerSlot : public QWidget
{
    Q_OBJECT
public:
    LzSpinnerSlot(const LzSpinnerLook &look, QWidget *host, QWidget *parent = nullptr);
    LzSpinnerView *spinner() const { return m_spinner; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void place();

    QWidget *m_host;
    LzSpinnerView *m_spinner;
    QList<QWidget *> m_watched;
};
