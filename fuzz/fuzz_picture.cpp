// The path a picked file takes: its bytes, loaded with the program's limits,
// shown in the source box, separated into the planes and result boxes.
#include "ChannelPlanes.h"
#include "MemoryRule.h"
#include "PictureBox.h"
#include "PictureInput.h"
#include "Separation.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Window
{
    QWidget form;
    PictureBox *source = box(24);
    PictureBox *red = box(220);
    PictureBox *green = box(420);
    PictureBox *blue = box(620);
    PictureBox *inverted = box(820);

    PictureBox *box(int left)
    {
        auto *b = new PictureBox(&form);
        b->setGeometry(left, 48, 185, 153);
        b->setBackColor(Qt::white);
        return b;
    }
};

QApplication *app;
QTemporaryDir *dir;
Window *window;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // libjpeg, libpng and libtiff complain about every broken input.
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    app = new QApplication(*argc, *argv);
    dir = new QTemporaryDir;
    window = new Window;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The loader reads files, as the window does; the name has no extension
    // so that only the content decides the format.
    const QString path = dir->filePath(QStringLiteral("input"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QSize shown = window->source->contentsRect().size();
    const picture::Loaded result = picture::load(path, shown);
    if (result.error.isEmpty() == result.picture.isNull())
        std::abort();  // exactly one of a picture and a reason
    if (!result.error.isEmpty()) {
        if (!result.error.contains(path))
            std::abort();
        return 0;
    }
    if (result.picture.width() > shown.width() || result.picture.height() > shown.height())
        std::abort();
    // A kept decode's other part, as a move would ask for it.
    if (result.decoded) {
        const QRect middle(QPoint(result.whole.width() / 2, result.whole.height() / 2), shown);
        const picture::Loaded moved = result.decoded->part(middle, nullptr);
        if (moved.error.isEmpty() == moved.picture.isNull() || moved.whole != result.whole)
            std::abort();
    }

    // Zoomed out far enough that JPEG and WebP are read at a reduced scale,
    // the middle of it as the box would show it. A picture larger than the
    // program keeps is zoomed to a half: that far out, its view may cover up
    // to 100 megapixels, a third of a second's work in a Release build and
    // over ten seconds under the sanitizers.
    const bool kept = qint64(result.whole.width()) * result.whole.height() <= picture::MemoryRule::KeptPixels;
    const auto far = [kept](int side) { return std::max(1, int(std::lround(side / (kept ? 128.0 : 2.0)))); };
    const picture::ZoomedOut zoom{result.whole, QSize(far(result.whole.width()), far(result.whole.height()))};
    const picture::ZoomedPart zoomed = picture::loadZoomedOut(
        path, QRect(QPoint(zoom.size.width() / 2, zoom.size.height() / 2), shown), nullptr, zoom);
    if (zoomed.error.isEmpty() == zoomed.picture.isNull() || (!zoomed.error.isEmpty() && !zoomed.error.contains(path)))
        std::abort();
    if (zoomed.error.isEmpty()
        && (zoomed.whole != result.whole || zoomed.picture.size() != shown.boundedTo(zoom.size)
            || !QRect(QPoint(0, 0), zoom.size).contains(zoomed.part)))
        std::abort();

    window->source->setPicture(result.picture);
    colour::ChannelPlanes planes;
    colour::separate(*window->source, planes, *window->red, *window->green, *window->blue, *window->inverted);
    return 0;
}
