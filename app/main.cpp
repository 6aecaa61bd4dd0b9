#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt aborts with a plugin dump; say plainly what is missing.
bool displayAvailable()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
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
    QApplication::setApplicationName(QStringLiteral("RGB Separation"));
    // Ties the window to its menu entry where the window system asks the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rgbseparation.RgbSeparation"));
    Form1 form;
    form.show();
    return app.exec();
}
