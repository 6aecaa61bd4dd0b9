// The program's own start-up, as app/main.cpp does it, ending after the
// window's first paint so a whole-process timer can measure it.
#include "ApplicationSetup.h"
#include "FirstPaintExit.h"
#include "Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    installTranslations();
    Form1 form;
    new FirstPaintExit(&form);
    form.show();
    return app.exec();
}
