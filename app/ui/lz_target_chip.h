#pragma once

#include "ui/lz_hover_button.h"

#include <QColor>
#include <QString>

class QVariantAnimation;

// A publish target: a state icon, a bold name and a lighter second text, on a 34-high pill. Its
// text() is "<name> <second text>". A selected chip is brand-filled with a check; an invalid one grey
// with a warning icon and "需重新登录" as its second text, and keeps the selected fill and outline
// while selected. Fill and outline fade over 130 ms. A cut second text puts text() in the tooltip.
// Its accessible name is "<name> <second text>" as given, "需重新登录" its description when invalid.
class LzTargetChip : public QAbstractButton
{
    Q_OBJECT
public:
    LzTargetChip(const QString &name, const QString &second, bool valid, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    bool isValid() const { return m_valid; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    // The second text elides down to a few characters; the name stays whole.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct Look
    {
        QColor fill;
        QColor border;
    };
    QString sub() const;
    Look colours() const;
    Look current() const;

    QString m_name;
    QString m_second;
    bool m_valid;
    bool m_selected = false;
    QVariantAnimation *m_fade;
    Look m_from;
    Look m_to;
    qreal m_t = 1;
};

// Something to add: a small square badge with the name's first character in colour on that colour
// at alpha 31, the name, and an add icon; the outline turns brand under the pointer. Its text() is
// the name.
class LzAddChip : public LzHoverButton
{
    Q_OBJECT
public:
    LzAddChip(const QString &name, QColor color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};
