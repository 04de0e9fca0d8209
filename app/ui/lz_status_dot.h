#pragma once

#include <QColor>
#include <QWidget>

// A status pill: a dot and a label, orange while pending, else green when ok, else red.
class LzStatusDot : public QWidget
{
    Q_OBJECT
public:
    LzStatusDot(bool ok, const QString &label, bool pending = false, QWidget *parent = nullptr);

    QString text() const { return m_label; }
    void setState(bool ok, const QString &label, bool pending = false);
    QColor dotColor() const;
    QColor tint() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_ok;
    QString m_label;
    bool m_pending;
};
