#pragma once

#include <QColor>
#include <QWidget>

// One Material icon as a fixed square widget. Assistive tools see a graphic without a name: the
// icon's name is the ligature that draws it, no text for a reader.
class LzIcon : public QWidget
{
    Q_OBJECT
public:
    LzIcon(const QString &name, qreal size, QColor color, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    void setColor(QColor color);
    void setSize(qreal size);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    qreal m_size;
    QColor m_color;
};
