#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class LzAvatar;
class LzPress;
class QHBoxLayout;

// The popup of the user menu: who is signed in and the entries; chosen is called once with the
// entry's value, or with an empty text when the menu closes without a choice.
class UserMenuPopup : public QWidget
{
    Q_OBJECT
public:
    UserMenuPopup(QWidget *anchor, std::function<void(const QString &)> chosen);
    ~UserMenuPopup() override;

    // Entry texts in order, dividers left out.
    QStringList entryTexts() const;
    // Clicks the entry with that text (tests; as a user would).
    QWidget *entryWidget(const QString &text) const;
    QString headerName() const;
    QString headerLevel() const;

    void choose(const QString &value);
    // The focus on the first entry.
    void focusFirst();

protected:
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void finish(const QString &value);
    std::function<void(const QString &)> m_chosen;
    QList<QPair<QString, QWidget *>> m_entries;
    QString m_name;
    QString m_level;
};

// The signed-in user's chip at the right end of the top bar; a click opens the user menu.
class UserMenu : public QWidget
{
    Q_OBJECT
public:
    explicit UserMenu(QWidget *parent = nullptr);

    bool hovered() const;
    LzAvatar *avatar() const { return m_avatar; }
    UserMenuPopup *popup() const { return m_popup; }
    // Opens the menu at the chip; nothing when the chip is not laid out.
    void showMenu();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void follow();
    void onChosen(const QString &value);

    LzPress *m_press;
    LzAvatar *m_avatar = nullptr;
    QHBoxLayout *m_row;
    QPointer<UserMenuPopup> m_popup;
};

// Asks for confirmation, tells the service, forgets the session here and clears the engine state.
QCoro::Task<> signOutFrom(QWidget *context);
