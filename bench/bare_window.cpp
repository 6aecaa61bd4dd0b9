// The floor for start-up: the least a Qt Widgets program does to put a
// window with some text on screen.
#include "FirstPaintExit.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    QLabel label(QStringLiteral("Hello"), &window);
    new FirstPaintExit(&window);
    window.show();
    return app.exec();
}
