// Opens a file not opened before in a fresh process and zooms it to fit, as a
// person does who opens a photo to see it whole: ShownPicture shows the
// corner, is asked to fit at once, and the process ends when the fitted
// picture has come back. It prints nothing; bench/zoom.sh times the whole
// process and takes its peak memory from outside.
//   bench-open-to-fit FILE
#include "ShownPicture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ShownPicture picture(QSize(181, 149));
    int arrived = 0;
    QObject::connect(&picture, &ShownPicture::shown, [&] {
        if (++arrived == 1)
            picture.zoomToFit();
        else
            QCoreApplication::exit(0);
    });
    QObject::connect(&picture, &ShownPicture::refused, [](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        QCoreApplication::exit(1);
    });
    picture.open(QString::fromLocal8Bit(argv[1]));
    return QCoreApplication::exec();
}
