/*
 * Small inline helpers that the dashboard's section files share: two colour constants, a lenient
 * JSON text reader, label and box-layout factories, the common card frame, a one-line empty-state
 * hint, and sums and tests over integer lists. Each layout helper installs its layout on the given
 * widget and sets spacing and margins in one call. card() stacks a header row (icon, title,
 * optional trailing widget) over an inset body inside an LzCard that carries the given object
 * name.
 */
#pragma once

// The dashboard's own building blocks, shared by its section files.
#include "start/core/json_read.h"
#include "start/lz.h"
#include "ui/lz_card.h"
#include "ui/lz_icon.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include <algorithm>

namespace OverviewParts {

constexpr QRgb kGrey = Lz::kMutedText;
constexpr QRgb kLightBox = 0xFFF5F6FB;

// Every JSON key lookup builds its QString here from a Latin-1 literal.
inline QString k(const char *key)
{
    return QString::fromLatin1(key);
}

// Reads through JsonLenient::text rather than QJsonValue::toString, so values that are not strings
// still go through that lenient reader.
inline QString textOf(const QJsonObject &o, const char *key)
{
    return JsonLenient::text(o.value(k(key)));
}

// fromRgba keeps the alpha byte of the value, so the 0xFF… constants come out opaque.
inline QColor rgb(QRgb v)
{
    return QColor::fromRgba(v);
}

inline LzText *text(const QString &s, qreal size, QRgb color, int weight = 400)
{
    return new LzText(s, {.size = size, .weight = weight, .color = rgb(color)});
}

inline QHBoxLayout *hbox(QWidget *w, int spacing, QMargins margins = {})
{
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

inline QVBoxLayout *vbox(QWidget *w, int spacing, QMargins margins = {})
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(spacing);
    return col;
}

// The card frame of every dashboard card: header row with icon, title and trailing part; body below.
inline LzCard *card(const QString &name, const QString &icon, const QString &title, QWidget *trailing, QWidget *body)
{
    // The card's own padding is zeroed because the header row and the inset set their own margins.
    auto *c = new LzCard(nullptr, {.padding = {}});
    c->setObjectName(name);
    auto *header = new QWidget;
    auto *row = hbox(header, 8, {16, 14, 16, 10});
    row->addWidget(new LzIcon(icon, 14, rgb(Lz::kBrand)), 0, Qt::AlignVCenter);
    auto *t = new LzText(title, {.size = 14, .weight = 600});
    // The Ignored horizontal policy lets a long title shrink below its text width instead of
    // widening the card.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(t, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // With zero spacing, the header's bottom margin of 10 and the inset's margins alone set the
    // gaps.
    c->body()->setSpacing(0);
    c->body()->addWidget(header);
    auto *inset = new QWidget;
    auto *col = vbox(inset, 0, {16, 0, 16, 14});
    col->addWidget(body);
    c->body()->addWidget(inset);
    return c;
}

// One centred grey line for a card with nothing to list.
inline QWidget *emptyHint(const QString &s)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyHint"));
    auto *col = vbox(w, 0, {0, 20, 0, 20});
    col->addWidget(new LzText(s, {.size = 12.5, .color = rgb(kGrey), .align = Qt::AlignHCenter}));
    return w;
}

// A label the row may narrow below its text width; strike draws a line through the text.
inline LzText *elided(const QString &s, qreal size, QRgb color, int weight = 400, bool strike = false)
{
    auto *t = new LzText(s, {.size = size, .weight = weight, .color = rgb(color), .strikeOut = strike});
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return t;
}

// The total is kept in a qint64, so adding many large ints cannot overflow int.
inline qint64 sum(const QList<int> &values)
{
    qint64 s = 0;
    for (int v : values)
        s += v;
    return s;
}

// False for an empty list; true once any value is above zero.
inline bool anyAbove0(const QList<int> &values)
{
    return std::any_of(values.begin(), values.end(), [](int v) { return v > 0; });
}

} // namespace OverviewParts
