#pragma once

#include <QWidget>

// Holds one widget over its whole rect, with no layout of its own. Qt lays out every ancestor that
// has a layout whenever a widget inside is shown, and again when its hints may have changed; here
// that stops: the ancestors are told only when the child's height really changed. For the rows and
// cards of a long column, whose parts come and go while their height stays. Width hints are read
// as they are but not passed up on their own: a column gives each item its own width.
class LzBoundary : public QWidget
{
    Q_OBJECT
public:
    explicit LzBoundary(QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Hints
    {
        int height = 0; // for the current width
        int least = 0;
        bool operator==(const Hints &) const = default;
    };
    Hints hints() const;
    // Tells the ancestors when the heights moved since they were last told.
    void recheck();

    QWidget *m_child = nullptr;
    Hints m_told;
};
