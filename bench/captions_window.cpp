// The floor for start-up: a bare Qt window as large as the program's that
// shows the same Japanese captions in the same font at the same sizes. A
// window with Japanese text has to load a Japanese font; this is what that
// costs without any of the program's own controls.
#include "FirstPaintExit.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 571);
    const auto caption = [&window](const char *text, qreal points, int x, int y) {
        auto *label = new QLabel(QString::fromUtf8(text), &window);
        QFont font(QStringLiteral("IPAPGothic"));
        font.setBold(true);
        font.setPointSizeF(points);
        label->setFont(font);
        label->move(x, y);
    };
    int y = 8;
    for (const char *text : {"三色分解", "画像入力", "合成", "終了", "100"}) {
        caption(text, 12, 8, y);
        y += 30;
    }
    for (const char *text : {"原画像", "反転画像", "R", "G", "B"}) {
        caption(text, 20.25, 200, y);
        y += 40;
    }
    new FirstPaintExit(&window);
    window.show();
    return app.exec();
}
