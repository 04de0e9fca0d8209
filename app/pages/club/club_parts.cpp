/*
 * Builders for widgets the tool screens share: the head's refresh button, list rows for tools, a
 * transparent vertical scroller, a copy-to-clipboard button and a read-only output box. toolRow
 * and markToolRow share one convention. The row's title is named "toolName", and markToolRow finds
 * it by that name to restyle it in place. This way a selection change does not rebuild the row and
 * a focused row keeps its focus.
 */
#include "pages/club/club_parts.h"

#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_hover_tile.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ClubParts {

LzBtn *refreshButton(std::function<void()> onPressed)
{
    LzBtnOptions o;
    o.icon = QStringLiteral("refresh");
    o.kind = LzBtnKind::ghost;
    return new LzBtn(QStringLiteral("刷新"), std::move(onPressed), o);
}

LzHoverTile *toolRow(QWidget *leading, const QString &name, const QString &desc, bool selected,
                     std::function<void()> onTap)
{
    // The selected flag and the brand tint go to the tile itself. The title's weight and colour
    // below are set separately to match.
    auto *tile = new LzHoverTile(std::move(onTap), 10, QColor::fromRgba(Lz::kGrayFill), selected,
                                 QColor::fromRgba(Lz::kBrandTint));
    tile->row()->setContentsMargins(10, 8, 10, 8);
    tile->row()->setSpacing(10);
    tile->row()->addWidget(leading, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // Weight 600 and brand colour when selected, 500 and normal text colour otherwise. markToolRow
    // repeats the same pair, so the two must change together.
    auto *title = new LzText(name, {.size = 13,
                                    .weight = selected ? 600 : 500,
                                    .color = QColor::fromRgba(selected ? Lz::kBrand : Lz::kText)});
    // markToolRow looks the title up by this object name. Renaming it here leaves later selection
    // changes restyling only the tile.
    title->setObjectName(QStringLiteral("toolName"));
    names->addWidget(title);
    names->addWidget(new LzText(desc, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
    // Stretch 1 gives the name column all the width left after the leading widget.
    tile->row()->addLayout(names, 1);
    return tile;
}

void markToolRow(LzHoverTile *row, bool selected)
{
    row->setSelected(selected);
    // When no child has that name, only the tile's own selected state changes.
    if (auto *title = row->findChild<LzText *>(QStringLiteral("toolName"))) {
        title->setWeight(selected ? 600 : 500);
        title->setColor(QColor::fromRgba(selected ? Lz::kBrand : Lz::kText));
    }
}

QWidget *scrolling(QWidget *rows)
{
    // Both the rows and the scroll area are made transparent, so the page background shows through
    // instead of a default viewport fill.
    rows->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *scroll = new LzScrollArea;
    scroll->setWidget(rows);
    // A resizable widget follows the viewport's width. With the horizontal bar turned off, the
    // rows never scroll sideways and only wrap or stretch.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

LzBtn *copyButton(QWidget *page, const QString &label, const QString &text, const QString &notice)
{
    LzBtnOptions o;
    o.kind = LzBtnKind::soft;
    o.small = true;
    o.icon = QStringLiteral("content_copy");
    // The text and notice are captured by value at creation. A later press copies the text as it
    // was when the button was made.
    return new LzBtn(label, [page, text, notice] {
        QGuiApplication::clipboard()->setText(text);
        lzQueuedToast(page, notice);
    }, o);
}

QWidget *outputBox(const QString &text, const QFont &font)
{
    auto *box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setPlainText(text);
    box->setFont(font);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The frame is styled on the QPlainTextEdit itself, and its own scrolling handles long output.
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FAFBFD; border: 1px solid #E7EAF2;"
                                      " border-radius: 10px; padding: 8px; color: #1E2233; }"));
    return box;
}

} // namespace ClubParts
