#pragma once

#include "start_export.h"

#include <QProxyStyle>

// Fusion with the kit's scroll bars, tooltips and popup menus, and the focus of every control.
//
// The focus: every widget that takes Tab focus shows a ring while it has the focus from the
// keyboard (Tab, a shortcut, a program), not when a pointer press gave it the focus; the ring goes
// when the pointer presses the widget, and focus that comes back with its window keeps the mark it
// had. The ring: 2 px in the brand colour along the widget's edge with a white line inside it, so
// that it shows on white, on tints and on the brand gradient; its corners follow kFocusRadius (8 by
// default, kRound for round ends). Return and Enter click a focused button, but for toggles
// (check boxes and widgets with kToggle), which keep Space alone.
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
    // Set false on a widget whose focus shows otherwise (an editor inside its outlined frame).
    static constexpr const char *kFocusRing = "lzFocusRing";
    // Set true on a button that toggles: Return leaves it alone.
    static constexpr const char *kToggle = "lzToggle";
    // The ring's shape of widget.
    static void setFocusRadius(QWidget *widget, qreal radius);
    // The ring of widget is showing.
    static bool focusMarkShown(const QWidget *widget);
    using QProxyStyle::polish;
};
