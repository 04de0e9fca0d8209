#pragma once

#include <QLayout>
#include <QList>

// Lays items out left to right and wraps onto new lines; its height follows its width.
class LzFlowLayout : public QLayout
{
    Q_OBJECT
public:
    LzFlowLayout(int hSpacing, int vSpacing, QWidget *parent = nullptr);
    ~LzFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    int hSpacing() const { return m_h; }
    int vSpacing() const { return m_v; }
    // Where a shorter item sits on its line: Qt::AlignVCenter (the default) or Qt::AlignTop.
    void setLineAlignment(Qt::Alignment a) { m_lineAlign = a; invalidate(); }

private:
    int doLayout(const QRect &rect, bool apply) const;

    Qt::Alignment m_lineAlign = Qt::AlignVCenter;

    QList<QLayoutItem *> m_items;
    int m_h;
    int m_v;
};
