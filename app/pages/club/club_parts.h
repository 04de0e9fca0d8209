#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzBtn;
class LzHoverTile;
class QVBoxLayout;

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

// The body of a tool list card: the spinner while loading, the failure block with "重试" when error
// is set, else the rows that addRows puts into a column (2 apart, a stretch below) in a scrolling
// area. With maxHeight the area grows with its rows up to that height and scrolls beyond it.
QWidget *toolList(bool loading, const QString &error, std::function<void()> onRetry,
                  const std::function<void(QVBoxLayout *)> &addRows, int maxHeight = 0);

// The small soft "content_copy" button: puts text on the clipboard and shows notice on page.
LzBtn *copyButton(QWidget *page, const QString &label, const QString &text, const QString &notice);

// A read-only box with the text, selectable, in a light bordered frame that scrolls.
QWidget *outputBox(const QString &text, const QFont &font);

} // namespace ClubParts
