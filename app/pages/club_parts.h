#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzBtn;
class LzHoverTile;

// Pieces shared by the community's tool screens.
namespace ClubParts {

// The message of a failure: what ClubOffline, ClubException or ResourceFailure carries, else its text.
QString failure(const std::exception &e);

// The ghost "刷新" button of a head.
LzBtn *refreshButton(std::function<void()> onPressed);

// A centred spinner.
QWidget *spinner(int vertical = 24);

// The tool card's failure block: "没拉到工具", the message and "重试".
QWidget *listError(const QString &message, std::function<void()> onRetry);

// One row of a tool list: leading, then the name on one line and the description small and grey;
// the selected row has the brand tint and its name semi-bold in the brand colour.
LzHoverTile *toolRow(QWidget *leading, const QString &name, const QString &desc, bool selected,
                     std::function<void()> onTap);

// rows in a borderless, transparent area that scrolls vertically.
QWidget *scrolling(QWidget *rows);

// A read-only box with the text, selectable, in a light bordered frame that scrolls.
QWidget *outputBox(const QString &text, const QFont &font);

} // namespace ClubParts
