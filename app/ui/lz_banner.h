#pragma once

#include "ui/lz_tag.h"

#include <QWidget>

class LzBtn;
class LzText;

// A tinted notice strip: icon, text (wrapping) and an optional button. Only the brand, green,
// orange and red tones colour it; the others show gray.
class LzBanner : public QWidget
{
    Q_OBJECT
public:
    LzBanner(const QString &text, const QString &icon, LzTagTone tone = LzTagTone::brand, LzBtn *action = nullptr,
             QWidget *parent = nullptr);

    static LzTonePair colours(LzTagTone tone);
    LzTonePair colours() const { return colours(m_tone); }
    LzTagTone tone() const { return m_tone; }
    QString text() const;
    // A red banner is an error notice: a text set while it shows is read out at once, also the one
    // it shows already.
    void setText(const QString &text);
    LzText *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LzTagTone m_tone;
    LzText *m_text;
};
