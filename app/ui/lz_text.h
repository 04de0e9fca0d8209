#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A plain-text label that wraps onto at most maxLines lines (0 = no limit) and ends the last one
// with an ellipsis when the text does not fit. lineHeight is a multiple of the font size (0 = the
// font's own). Outside text can never turn into markup here.
class LzText : public QWidget
{
    Q_OBJECT
public:
    struct Style
    {
        qreal size = 13;
        int weight = 400;
        QColor color{};
        int maxLines = 1;
        qreal lineHeight = 0;
        qreal letterSpacing = 0;
        Qt::Alignment align = Qt::AlignLeft;
        bool strikeOut = false;
    };

    LzText(const QString &text, Style style, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    void setWeight(int weight);
    QColor color() const { return m_style.color; }
    const Style &style() const { return m_style; }
    // True when the last paint had to cut the text.
    bool isElided() const;

    // The lines text shows at width in font, as this label breaks them (maxLines 0 = no limit).
    struct Laid
    {
        QStringList lines;
        bool elided = false;
    };
    static Laid layoutLines(const QString &text, const QFont &font, int maxLines, qreal width);

    // The room one line of text needs above and below its baseline, in whole pixels: the larger
    // ascent and descent of the font itself and of the font the system falls back to for Chinese.
    struct LineBox
    {
        int ascent;
        int descent;
        int height() const { return ascent + descent; }
    };
    static LineBox lineBox(const QFont &font);

    // The narrowest a one-line name gets before it elides, given its whole width and its font
    // size: a text shorter than six characters of that size (a figure, a short label) stays whole.
    static int leastWidth(qreal textWidth, qreal fontSize);
    // Gives w the whole text as its tooltip while it is cut, and none while it is whole. The tooltip
    // is shown as plain text: a name that looks like markup stays as it was written.
    static void tipWhenCut(QWidget *w, const QString &text, bool cut);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_style.maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // A cut line carries its whole text as a tooltip, and takes the pointer to show it.
    void followCut();
    Laid layoutText(qreal width) const;
    qreal lineStep() const;

    QString m_text;
    Style m_style;
    QFont m_font;
    LineBox m_box;
    // Layouts ask for the height at the width they offer and at each enclosing layout's hinted one,
    // again on every pass up the tree; the last few answers are kept until the text changes.
    mutable QSize m_heights[4]{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    mutable int m_nextHeight = 0;
    mutable QSize m_hint;
    bool m_cut = false;
};
