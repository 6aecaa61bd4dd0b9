#include "ApplicationSetup.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("RGB Separation"));
    // Ties the window to its menu entry where the window system asks the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.rgbseparation.RgbSeparation"));
    // The window's definition names a font that Debian lacks; IPA P Gothic has the same metrics.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

void installTranslations()
{
    // The desktop's languages as Qt reads them: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    const QLocale desktop;
    const auto install = [&desktop](const QString &name, const QString &folder) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(desktop, name, QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    };
    install(QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    install(QStringLiteral("rgb-separation"), QStringLiteral(":/i18n"));
    // Message boxes take their title from it, as the menu entry names the program.
    QGuiApplication::setApplicationDisplayName(QCoreApplication::translate("Application", "RGB Separation"));
}
