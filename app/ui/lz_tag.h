/*
 * Declares the tag tones, their text and tint colours, and the LzTag widget that paints a label in
 * them; lzTone() and toString() both index their tables by a tone's integer value.
 */
#pragma once

#include <QColor>
#include <QWidget>

// The tones of tags and banners, in index order.
enum class LzTagTone { brand, green, orange, blue, red, gray, yellow };
// "LzTagTone.brand", ...
QString toString(LzTagTone tone);

// Holds the foreground for a tag's text and dot, and the background tint behind them.
struct LzTonePair
{
    QColor text;
    QColor tint;
};
LzTonePair lzTone(LzTagTone tone);

// A small tinted label. Its text is text().
class LzTag : public QWidget
{
    Q_OBJECT
public:
    LzTag(const QString &label, LzTagTone tone = LzTagTone::brand, bool dot = false, QWidget *parent = nullptr);

    QString text() const { return m_label; }
    void setText(const QString &label);
    LzTagTone tone() const { return m_tone; }
    void setTone(LzTagTone tone);
    bool hasDot() const { return m_dot; }
    int sideInset() const { return m_dot ? 8 : 9; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    LzTagTone m_tone;
    bool m_dot;
};
