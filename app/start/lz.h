#pragma once

#include "start_export.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRgb>
#include <QString>
#include <QStringList>

class QApplication;
class QPainter;
class QRectF;
class QLinearGradient;

// An input outline: four corners of radius 9, one solid side in a colour and width.
struct LANZO_START_EXPORT LzBorder
{
    QColor color;
    qreal width = 1.0;
    qreal radius = 9.0;

    // Strokes the outline inside rect, so a wider line never grows past the widget.
    void paint(QPainter &p, const QRectF &rect) const;
    bool operator==(const LzBorder &) const = default;
};

// What the application theme sets: palette and font.
struct LANZO_START_EXPORT LzTheme
{
    QPalette palette;
    QFont font;
};

// The one light theme of the client: palette roles, fonts, gradient and outlines.
class LANZO_START_EXPORT Lz
{
public:
    // Palette roles.
    static constexpr QRgb kBrand = 0xFF6D5CE8;
    static constexpr QRgb kBrandLight = 0xFF8B7BF5;
    static constexpr QRgb kBrandTint = 0xFFF1EDFF;
    static constexpr QRgb kBrandOutline = 0xFFDCD4FF;
    static constexpr QRgb kText = 0xFF1E2233;
    static constexpr QRgb kSecondaryText = 0xFF5B6172;
    static constexpr QRgb kMutedText = 0xFF9AA1B2;
    static constexpr QRgb kLine = 0xFFEEF0F6;
    static constexpr QRgb kCardOutline = 0xFFE7EAF2;
    static constexpr QRgb kPage = 0xFFF6F7FB;
    static constexpr QRgb kGrayFill = 0xFFF2F4F8;
    static constexpr QRgb kScrollThumb = 0xFFD8DCE8;
    static constexpr QRgb kDarkSurface = 0xFF2A2F42;
    static constexpr QRgb kErrorNotice = 0xFFB42318;
    static constexpr QRgb kDanger = 0xFFF04438;
    static constexpr QRgb kDangerTint = 0xFFFEECEB;
    static constexpr QRgb kErrorOutline = 0xFFF5B5B0;
    static constexpr QRgb kSuccess = 0xFF12B76A;
    static constexpr QRgb kWarning = 0xFFF79009;

    // Shadows (colour, y offset, blur).
    struct Shadow
    {
        QRgb color;
        qreal dy;
        qreal blur;
    };
    static constexpr Shadow kCardRest{0x0D141828, 2, 12};
    static constexpr Shadow kCardHover{0x1F141828, 12, 32};
    static constexpr Shadow kPrimaryBtn{0x476D5CE8, 4, 12};
    static constexpr Shadow kSelectedChip{0x406D5CE8, 4, 12};
    static constexpr QRgb kPopupShadow = 0x1F141828; // popup menus

    // The font stack, first choice first.
    static QStringList fontFamilies();
    // A font of the stack at a size in logical pixels (fractions kept), with a CSS-style weight.
    static QFont font(qreal px, int weight = 400, qreal letterSpacing = 0);
    // Sets a logical pixel size that may be fractional, at the given logical DPI (0: the primary screen's,
    // which only the interface thread may read).
    static void setPixelSizeF(QFont &f, qreal px, qreal dpi = 0);
    static qreal logicalDpi();

    // Brand gradient from the top left to the bottom right of rect.
    static QLinearGradient brandGradient(const QRectF &rect);

    // The outline of a text input.
    static LzBorder border(const QColor &color, qreal width = 1.0) { return LzBorder{color, width, 9.0}; }

    static LzTheme theme();
    // Applies the theme to the application once; cheap and idempotent.
    static void apply(QApplication &app);
    // The same on the running application, when it is a widget application.
    static void applyToApp();
};
