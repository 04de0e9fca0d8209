// Entry of the body module: the application module loads it behind the first frame.
#include "body_entry.h"

#include "lanzo_app.h"
#include "start/root_frame.h"

QWidget *attachApp(RootFrame &frame)
{
    return new LanzoApp(frame.args(), RootTimings(), &frame, frame.takeSplash());
}

extern "C" Q_DECL_EXPORT QWidget *lanzo_app_attach(QWidget *frame)
{
    auto *root = qobject_cast<RootFrame *>(frame);
    return root ? attachApp(*root) : nullptr;
}

// The start module loads only a body of its own version.
extern "C" Q_DECL_EXPORT const char *lanzo_body_version()
{
    return LANZO_APP_VERSION;
}
