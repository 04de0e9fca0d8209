/*
 * The sign-in screen keeps an optional ticket, shows a centred label with its class name, and
 * setTicket replaces the stored ticket.
 */
#include "pages/login_page.h"

#include <QLabel>
#include <QVBoxLayout>

LoginPage::LoginPage(std::optional<QString> ticket, QWidget *parent)
    : QWidget(parent), m_ticket(std::move(ticket))
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("LoginPage"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void LoginPage::setTicket(const QString &ticket)
{
    m_ticket = ticket;
}
