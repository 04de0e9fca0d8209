#include "start/root_frame.h"

#include "start/core/config.h"
#include "start/boot_splash.h"
#include "start/lz.h"

#include <QTimer>
#include <QVBoxLayout>

#include <utility>

RootFrame::RootFrame(LaunchArgs args, Attach attach, QWidget *parent)
    // The theme goes on once, before the first widget is built.
    : QWidget(parent), m_args((Lz::applyToApp(), std::move(args))), m_attach(std::move(attach)),
      m_splash(new BootSplash(this))
{
    setWindowTitle(QString::fromUtf8(Config::kProductName));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splash);
    // A frame kept off screen (a start in the tray) is never painted: it builds the application as soon
    // as the event loop has it.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            this->attach();
    });
}

BootSplash *RootFrame::takeSplash()
{
    return std::exchange(m_splash, nullptr);
}

void RootFrame::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    // Behind the first frame: the event loop has flushed it by the time this runs.
    if (!std::exchange(m_attachQueued, true))
        QTimer::singleShot(0, this, [this] { attach(); });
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
