#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class LzBtn;
class LzHoverTile;
class QVBoxLayout;

// Pieces shared by the community's tool screens.
namespace ClubParts {

// The ghost "刷新" button of a head.
LzBtn *refreshButton(std::function<void()> onPressed);

// One row of a tool list: leading, then the name on one line and the description small and grey;
// the selected row has the brand tint and its name semi-bold in the brand colour.
LzHoverTile *toolRow(QWidget *leading, const QString &name, const QString &desc, bool selected,
                     std::function<void()> onTap);
// Marks a row of toolRow selected or not, in place: a focused row keeps the focus.
void markToolRow(LzHoverTile *row, bool selected);

// rows in a borderless, transparent area that scrolls vertically.
QWidget *scrolling(QWidget *rows);

// The small soft "content_copy" button: puts text on the clipboard and shows notice on page.
LzBtn *copyButton(QWidget *page, const QString &label, const QString &text, const QString &notice);

// A read-only box with the text, selectable, in a light bordered frame that scrolls.
QWidget *outputBox(const QString &text, const QFont &font);

} // namespace ClubParts
