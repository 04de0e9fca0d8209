#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// The splash shown while the client starts: icon, name, tagline, an indeterminate bar and the version.
class BootSplash : public QWidget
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

    // Readies what the first drawing's texts need from the font database (matches and fallbacks, kept for
    // the whole process), so that the first frame does not wait for it. Runs on any thread; dpi is
    // Lz::logicalDpi(), read on the interface thread.
    static void prepareFonts(qreal dpi);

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
