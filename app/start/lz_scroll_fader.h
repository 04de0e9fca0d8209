#pragma once

#include "start_export.h"

#include <QObject>

class QScrollBar;
class QTimer;
class QVariantAnimation;

// Makes a scroll bar transient: its thumb shows while the bar scrolls or the pointer is over it or
// drags it, stays a moment after, then fades out. The style reads opacity() when it paints.
class LANZO_START_EXPORT LzScrollFader : public QObject
{
    Q_OBJECT
public:
    struct Timings
    {
        int fadeInMs = 120;
        int holdMs = 900;
        int fadeOutMs = 300;
    };
    // Tests shorten these.
    static void setTimings(Timings timings);

    explicit LzScrollFader(QScrollBar *bar);

    // The fader of bar, or null.
    static LzScrollFader *of(const QObject *bar);
    qreal opacity() const { return m_opacity; }
    // Shown or showing (not fading out or hidden).
    bool shown() const { return m_target > 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void wake();
    void fadeTo(qreal target, int ms);
    bool held() const;

    QScrollBar *m_bar;
    QTimer *m_hold;
    QVariantAnimation *m_fade;
    qreal m_opacity = 0;
    qreal m_target = 0;
    bool m_hovered = false;
};
