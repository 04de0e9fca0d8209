#pragma once

#include <QColor>
#include <QWidget>

// A filled rounded square carrying one icon (statistic tiles, empty states); to assistive tools a
// graphic without a name, as LzIcon.
class LzIconTile : public QWidget
{
    Q_OBJECT
public:
    LzIconTile(const QString &icon, qreal side, qreal radius, QColor fill, qreal iconSize, QColor iconColor,
               QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    void setColors(QColor fill, QColor iconColor);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    qreal m_radius;
    QColor m_fill;
    qreal m_iconSize;
    QColor m_iconColor;
};
