#include "ApplicationSetup.h"

#include <QFont>
#include <QGuiApplication>

void setUpApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("RGB Separation"));
    // Ties the window to its menu entry where the window system asks the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rgbseparation.RgbSeparation"));
    // The window's definition names a font that Debian lacks; IPA P Gothic has the same metrics.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}
