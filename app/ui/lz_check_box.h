#pragma once

#include <QCheckBox>

class LzPress;

// The kit's check box: a rounded square that fills with the brand colour and a white check when
// ticked, then its text (12.5, Secondary text). A click anywhere on it toggles it. A cut text is
// its tooltip.
class LzCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    static constexpr int kBox = 16;
    static constexpr int kGap = 8;
    static constexpr qreal kTextSize = 12.5;

    explicit LzCheckBox(const QString &text, bool checked = false, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The text elides down to a few characters.
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    LzPress *m_press;
};
