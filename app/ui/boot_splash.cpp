#include "ui/boot_splash.h"

#include <QLabel>
#include <QVBoxLayout>

BootSplash::BootSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BootSplash"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("BootSplash"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
