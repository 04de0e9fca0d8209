#pragma once

#include "start_export.h"

#include <QProxyStyle>

// Fusion with the kit's scroll bars, tooltips and popup menus.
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
    using QProxyStyle::polish;
};
