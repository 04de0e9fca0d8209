#pragma once

#include "start_export.h"

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// The splash shown while the client starts: icon, name, tagline, an indeterminate bar and the version.
class LANZO_START_EXPORT BootSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 620;
    static constexpr int kBarMs = 1250;

    explicit BootSplash(QWidget *parent = nullptr);
    // iconPath: the image in the icon box; when it cannot be loaded the box shows the brand glyph.
    BootSplash(const QString &iconPath, QWidget *parent);

    // The texts it paints, in reading order: name, tagline, version.
    QStringList texts() const;
    bool iconLoaded() const { return !m_icon.isNull(); }
    bool animating() const;
    // The controllers' values: entrance 0..1 (once), bar 0..1 (repeating). 0 before the first drawing.
    qreal entrance() const;
    qreal bar() const;

    // What the first drawing needs of the fonts, made ahead on another thread: the heights of the name and
    // the tagline, and the version drawn in its corner of the background. A font engine serves only the
    // thread that made it, so the interface thread would otherwise make its own for the first frame.
    struct Texts
    {
        qreal dpi = 0;
        qreal ratio = 0;
        qreal nameHeight = 0;
        qreal tagHeight = 0;
        QImage corner; // the window's bottom-right corner, cornerSize logical pixels, at ratio
    };
    static constexpr QSize kCornerSize{96, 40};
    // Draws the texts for a screen of that logical DPI (Lz::logicalDpi()) and device pixel ratio. Any thread.
    static Texts drawTexts(qreal dpi, qreal ratio);
    // Starts drawTexts on the thread pool; the first drawing after it waits for and uses its result.
    // Interface thread.
    static void prepareTexts(qreal dpi, qreal ratio);

    // Draws the splash of that logical size at these controller values. Texts made for another DPI or
    // ratio, or a corner that does not fall on whole device pixels, are not used: the texts are drawn here.
    void render(QPainter &p, QSizeF size, qreal entrance, qreal bar, const Texts *texts);

    // What a value of the controllers means on screen.
    static qreal iconOpacity(qreal entrance);
    static qreal iconScale(qreal entrance);
    static qreal textOpacity(qreal entrance);
    // The bar segment's position t along the track: 0 = at the left end, 1 = at the right end.
    static qreal segmentT(qreal bar);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void startControllers();

    QString m_iconPath;
    QImage m_icon;
    bool m_iconTried = false;
    QVariantAnimation *m_c = nullptr;
    QVariantAnimation *m_bar = nullptr;
};
