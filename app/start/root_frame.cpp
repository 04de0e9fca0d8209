#include "start/root_frame.h"

#include "start/core/config.h"
#include "start/behind_first_frame.h"
#include "start/boot_splash.h"
#include "start/lz.h"

#include <QVBoxLayout>

#include <utility>

RootFrame::RootFrame(LaunchArgs args, Attach attach, QWidget *parent)
    // The theme goes on once, before the first widget is built.
    : QWidget(parent), m_args((Lz::applyToApp(), std::move(args))), m_attach(std::move(attach)),
      m_splash(new BootSplash(this))
{
    setWindowTitle(QString::fromUtf8(Config::kProductName)); // the title of the window the host shows
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splash);
    runBehindFirstFrame(this, [this] { this->attach(); });
}

BootSplash *RootFrame::takeSplash()
{
    return std::exchange(m_splash, nullptr);
}

void RootFrame::attach()
{
    if (!m_attach) // built, or tried, once
        return;
    const Attach attach = std::exchange(m_attach, nullptr);
    QString error;
    QWidget *app = attach(*this, &error);
    if (!app) {
        emit attachFailed(error);
        return;
    }
    m_app = app;
    layout()->addWidget(app);
    app->show();
}
