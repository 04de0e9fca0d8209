// Windows adapter of the title-bar theme; the registry and window-manager calls are in title_theme_win.
#include "title_theme.h"
#include "title_theme_win.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

class ThemeChangeFilter : public QAbstractNativeEventFilter
{
public:
    explicit ThemeChangeFilter(QWidget *window) : m_window(window) {}

    // Every native message goes on unchanged, since the filter returns false. The theme is applied
    // again only when a colour-change message targets the tracked window, and the QPointer skips
    // the work once that window is gone.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        void *target = nullptr;
        if (m_window && type == "windows_generic_MSG" && titlewin::isThemeChange(message, &target)
            && target == reinterpret_cast<void *>(m_window->winId()))
            titlewin::applyTitleTheme(target);
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void followSystemTitleTheme(QWidget *window)
{
    titlewin::applyTitleTheme(reinterpret_cast<void *>(window->winId()));
    // One filter per process: only the window of the first call follows later changes, and later
    // calls only apply the current theme once.
    static ThemeChangeFilter *filter = nullptr;
    if (!filter) {
        filter = new ThemeChangeFilter(window);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}
