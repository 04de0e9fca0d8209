/*
 * Builds a placeholder frame that keeps the initial key it was given and shows only a centred
 * label.
 */
#include "pages/app_shell.h"

#include <QLabel>
#include <QVBoxLayout>

AppShell::AppShell(const QString &initialKey, QWidget *parent) : QWidget(parent), m_initialKey(initialKey)
{
    setObjectName(QStringLiteral("AppShell"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("AppShell"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
