/*
 * Draws Material icons as ligatures in one of three bundled fonts. A name's suffix picks the
 * family, whose font is registered from its resource on first use and its name cached; paint draws
 * the ligature centred. A font that fails to load leaves its family name empty, and each icon of
 * that family is then skipped.
 */
#include "ui/lz_icons.h"

#include "start/core/log.h"
#include "start/lz.h"

#include <QFontDatabase>
#include <QPainter>

#include <array>

namespace {

constexpr std::array<const char *, 3> kResources{":/fonts/material-icons.woff2", ":/fonts/material-icons-outlined.woff2",
                                                 ":/fonts/material-icons-round.woff2"};

QString load(LzIcons::Family family)
{
    // kResources is indexed by the Family value, so its entries must follow the enum's order.
    const QString path = QString::fromLatin1(kResources[size_t(family)]);
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    if (families.isEmpty()) {
        Log::w(QStringLiteral("ui"), QStringLiteral("图标字体加载失败，图标将留空：") + path);
        return {};
    }
    return families.first();
}

const QString &family(LzIcons::Family f)
{
    // Each family is read on its first use, not at start.
    switch (f) {
    case LzIcons::Family::outlined: {
        // Loaded once, on the first call, and not retried after a failure.
        static const QString name = load(f);
        return name;
    }
    case LzIcons::Family::round: {
        static const QString name = load(f);
        return name;
    }
    case LzIcons::Family::regular:
        break;
    }
    static const QString name = load(LzIcons::Family::regular);
    return name;
}

} // namespace

LzIcons::Glyph LzIcons::parse(const QString &name)
{
    static const QString outlined = QStringLiteral("_outlined");
    static const QString rounded = QStringLiteral("_rounded");
    // "home_outlined" gives the outlined family and ligature "home"; a name without either suffix
    // is regular as it stands.
    if (name.endsWith(outlined))
        return {Family::outlined, name.chopped(outlined.size())};
    if (name.endsWith(rounded))
        return {Family::round, name.chopped(rounded.size())};
    return {Family::regular, name};
}

QString LzIcons::familyName(Family f)
{
    return family(f);
}

bool LzIcons::available(Family f)
{
    return !family(f).isEmpty();
}

QFont LzIcons::font(qreal px, Family f)
{
    QFont font(family(f));
    Lz::setPixelSizeF(font, px);
    // A ligature the icon font lacks is not drawn in another font's letters.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void LzIcons::paint(QPainter &p, const QRectF &rect, const QString &name, qreal px, const QColor &color)
{
    if (name.isEmpty())
        return;
    const Glyph g = parse(name);
    if (!available(g.family))
        return;
    p.save();
    p.setFont(font(px, g.family));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, g.ligature);
    p.restore();
}
