#pragma once

#include <QString>
#include <QWidget>
#include <optional>

// The sign-in screen.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(std::optional<QString> ticket, QWidget *parent = nullptr);

    std::optional<QString> ticket() const { return m_ticket; }
    // A web sign-in ticket found after the screen was shown.
    void setTicket(const QString &ticket);

private:
    std::optional<QString> m_ticket;
};
