#pragma once

#include "start_export.h"

#include <QProxyStyle>

// Fusion with the kit's scroll bars, tooltips and popup menus, and the focus of every control.
//
// The focus: every widget that takes Tab focus shows a ring while it has the focus and the last
// input in its window (a dialog counts with the window it belongs to) was a key, as a browser's
// :focus-visible: after Tab, a shortcut or a key that moved the focus in the program, not after a
// pointer press, nor for focus the program moved after one; before any input in the window only Tab
// and shortcuts bring it. A key brings the ring to the focused widget, a press takes it away. The ring: 2 px in the brand colour with a white line inside it, so
// that it shows on white, on tints and on the brand gradient, drawn just outside the widget (or the
// widget whose look it has, kFocusShape), so that it never covers what the widget shows; its corners
// follow the widget's, kFocusRadius (8 by default, kRound for round ends), grown by the ring.
// Return and Enter click a focused button, but for toggles (check boxes and widgets with kToggle),
// which keep Space alone.
class LANZO_START_EXPORT LzStyle : public QProxyStyle
{
    Q_OBJECT
public:
    LzStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;

    // A menu with this property (an int) gives its items that height; separators keep theirs.
    static constexpr const char *kMenuItemHeight = "lzMenuItemHeight";
    // The corner radius of a widget's focus ring (a qreal), where it is not 8.
    static constexpr const char *kFocusRadius = "lzFocusRadius";
    static constexpr qreal kRound = -1; // half the widget's height
    // The widget (a QObject *) whose box the ring goes round, where it is not the widget itself.
    static constexpr const char *kFocusShape = "lzFocusShape";
    // Set false on a widget whose focus shows otherwise (an editor inside its outlined frame).
    static constexpr const char *kFocusRing = "lzFocusRing";
    // Set true on a button that toggles: Return leaves it alone.
    static constexpr const char *kToggle = "lzToggle";
    // The ring's shape of widget.
    static void setFocusRadius(QWidget *widget, qreal radius);
    // The ring of control goes round shape (an ancestor that draws the control's box, an editor's
    // panel), with corners of radius.
    static void setFocusShape(QWidget *control, QWidget *shape, qreal radius);
    // Where the ring of control goes, in control's coordinates: its outer edge and corner radius.
    struct Ring
    {
        QRect rect;
        qreal radius;
    };
    static Ring focusRing(const QWidget *control);
    static constexpr int kRingOutset = 4; // the ring lies this far outside its widget's edge
    // The ring of widget is on (drawn where the widget is in view).
    static bool focusMarkShown(const QWidget *widget);
    using QProxyStyle::polish;
};
