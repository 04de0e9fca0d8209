// A bare window of the host's size and title, measured beside the client.
#include "first_frame_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    markBootStep("main");
    QApplication app(argc, argv);
    markBootStep("application");
    QWidget window;
    window.setWindowTitle(QStringLiteral("岚舟坊客户端"));
    window.resize(1440, 940);
    installFirstFrameProbe(&window);
    window.show();
    markBootStep("shown");
    return app.exec();
}
