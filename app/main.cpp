#include "ApplicationSetup.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// On X11 and Wayland systems, a session with none of these has no display and
// Qt would abort with a plugin dump; say plainly what is missing. Windows and
// macOS reach their window system without any of them.
bool displayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#else
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fputs("rgb-separation: no display found; start it from a desktop session, "
                   "or under a virtual one with: xvfb-run -a scripts/run.sh\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    setUpApplication();
    Form1 form;
    form.show();
    return app.exec();
}
