#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzBanner;
class LzBtn;
class LzText;
class QVBoxLayout;

// What the panes of the sign-in screen share: their look and the pieces they are built from.
namespace LoginParts {

inline const QString kTag = QStringLiteral("login");
constexpr int kFieldHeight = 46;
constexpr QRgb kFieldFill = 0xFFF8F9FC;  // the lightly tinted input box
constexpr QRgb kPrimaryOff = 0xFFC5BEF6; // the main button without an action

inline QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A column on w without margins or gaps.
QVBoxLayout *tightColumn(QWidget *w);
// The items centred in a column, gap apart.
QWidget *centredColumn(QList<QWidget *> items, int gap);
// A pane's title and the line under it; returns that line.
LzText *heading(QVBoxLayout *col, const QString &title, const QString &subtitle);
LzBtn *primaryButton(const QString &label, std::function<void()> action);
// The error box sits in a holder that keeps a gap to the button under it; the holder hides with it.
LzBanner *errorBox(QVBoxLayout *col);
// "其他登录方式" between two hairlines.
QWidget *orLine();

} // namespace LoginParts

// The left side of a wide window: the brand gradient with two faint circles, and the pitch.
class LoginBrandPane : public QWidget
{
public:
    explicit LoginBrandPane(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
