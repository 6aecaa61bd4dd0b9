#include "ApplicationSetup.h"
#include "Form1.h"

#include <QApplication>
#include <QTimer>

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
    installTranslations();
    // What is left once Qt has taken its own options: files to open, as a
    // file manager's "Open With" passes them.
    const QStringList files = app.arguments().mid(1);
    if (files.size() > 1)
        std::fputs(qPrintable(QCoreApplication::translate("main", "rgb-separation: %1 files given; opening only the "
                                                                  "first, %2\n")
                                  .arg(files.size())
                                  .arg(files.first())),
                   stderr);
    Form1 form;
    form.show();
    // Once the window is up, so that a refusal has the window to stand over
    // and the built-in picture stays beneath it.
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, file = files.first()] { form.inputFile(file); });
    return app.exec();
}
