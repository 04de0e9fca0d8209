#include "ui/lz_icons.h"

#include "core/log.h"
#include "ui/lz.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>

namespace {

struct IconFont
{
    QString family;
};

const IconFont &iconFont()
{
    static const IconFont loaded = [] {
        IconFont f;
        for (const QString &path : LzIcons::searchPaths()) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                f.family = families.first();
                return f;
            }
        }
        if (QFontDatabase::hasFamily(QStringLiteral("Material Icons"))) {
            f.family = QStringLiteral("Material Icons");
            return f;
        }
        Log::w(QStringLiteral("ui"), QStringLiteral("图标字体缺失，图标将留空（需要 Material Icons 字体）"));
        return f;
    }();
    return loaded;
}

} // namespace

QStringList LzIcons::searchPaths()
{
    QStringList paths;
    const QString env = qEnvironmentVariable("LANZO_ICON_FONT");
    if (!env.isEmpty())
        paths << env;
    paths << QCoreApplication::applicationDirPath() + QStringLiteral("/MaterialIcons-Regular.ttf")
          << QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
          << QStringLiteral("/usr/share/fonts/opentype/material-design-icons-iconfont/MaterialIcons-Regular.otf");
    return paths;
}

bool LzIcons::available()
{
    return !iconFont().family.isEmpty();
}

QFont LzIcons::font(qreal px)
{
    QFont f(iconFont().family);
    Lz::setPixelSizeF(f, px);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void LzIcons::paint(QPainter &p, const QRectF &rect, const QString &name, qreal px, const QColor &color)
{
    if (name.isEmpty() || !available())
        return;
    p.save();
    p.setFont(font(px));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, name);
    p.restore();
}
