#pragma once

#include <QAbstractButton>
#include <functional>

class LzPress;

// The tall outlined button in the brand colour, icon before label, tinted under the pointer; it
// takes the full width. Its label is text().
class LzOutlineBtn : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 46;

    LzOutlineBtn(const QString &icon, const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    LzPress *m_press;
};
