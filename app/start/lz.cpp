/*
 * Builds the client's single light theme from fixed colours: a palette for the widget roles, fonts
 * sized in fractional logical pixels, a brand gradient and rounded input outlines. theme() gathers
 * the palette and font, and apply() installs them with LzStyle on the application a single time.
 */
#include "start/lz.h"

#include "start/lz_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

void LzBorder::paint(QPainter &p, const QRectF &rect) const
{
    // Insetting by half the width keeps the stroke inside rect, and shrinking the radius by the
    // same half keeps the outer edge at radius: width 2 and radius 9 draw 1 px in with radius 8.
    const qreal half = width / 2.0;
    const QRectF r = rect.adjusted(half, half, -half, -half);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius - half, radius - half);
    p.restore();
}

QStringList Lz::fontFamilies()
{
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("PingFang SC"), QStringLiteral("Segoe UI")};
}

qreal Lz::logicalDpi()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 DPI is assumed.
    return s ? s->logicalDotsPerInchY() : 96.0;
}

void Lz::setPixelSizeF(QFont &f, qreal px, qreal dpi)
{
    // Qt keeps pixel sizes whole; a point size keeps the fraction. Points map to pixels at the logical DPI.
    f.setPointSizeF(px * 72.0 / (dpi > 0 ? dpi : logicalDpi()));
}

QFont Lz::font(qreal px, int weight, qreal letterSpacing)
{
    QFont f;
    f.setFamilies(fontFamilies());
    setPixelSizeF(f, px);
    f.setWeight(QFont::Weight(weight));
    // Zero leaves the font's default spacing untouched.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QLinearGradient Lz::brandGradient(const QRectF &rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, QColor::fromRgba(kBrand));
    g.setColorAt(1, QColor::fromRgba(kBrandLight));
    return g;
}

LzTheme Lz::theme()
{
    LzTheme t;
    QPalette &pal = t.palette;
    const QColor white(Qt::white);
    const QColor text = QColor::fromRgba(kText);
    pal.setColor(QPalette::Window, QColor::fromRgba(kPage));
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, white);
    pal.setColor(QPalette::AlternateBase, QColor::fromRgba(kPage));
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(kMutedText));
    pal.setColor(QPalette::Button, white);
    pal.setColor(QPalette::ButtonText, QColor::fromRgba(kSecondaryText));
    pal.setColor(QPalette::BrightText, white);
    pal.setColor(QPalette::Highlight, QColor::fromRgba(kBrand));
    pal.setColor(QPalette::HighlightedText, white);
    pal.setColor(QPalette::Link, QColor::fromRgba(kBrand));
    pal.setColor(QPalette::ToolTipBase, QColor::fromRgba(kDarkSurface));
    pal.setColor(QPalette::ToolTipText, white);
    pal.setColor(QPalette::Mid, QColor::fromRgba(kLine));
    pal.setColor(QPalette::Midlight, QColor::fromRgba(kLine));
    pal.setColor(QPalette::Light, white);
    pal.setColor(QPalette::Dark, QColor::fromRgba(kScrollThumb));
    pal.setColor(QPalette::Shadow, QColor::fromRgba(kPopupShadow));
    // Disabled text and labels use the muted colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(kMutedText));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(kMutedText));
    t.font = font(13);
    return t;
}

void Lz::applyToApp()
{
    // A console or other non-widget application is not a QApplication, so nothing is applied.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        apply(*app);
}

void Lz::apply(QApplication &app)
{
    static bool applied = false;
    // Later calls return at once, so a second call never replaces a style or palette set since the
    // first.
    if (applied)
        return;
    applied = true;
    const LzTheme t = theme();
    // The application takes ownership of the style object.
    app.setStyle(new LzStyle());
    app.setPalette(t.palette);
    app.setFont(t.font);
    QToolTip::setPalette(t.palette);
    // Tool tips get a smaller 12 px font than the 13 px application font.
    QToolTip::setFont(font(12));
}
