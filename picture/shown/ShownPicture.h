#pragma once

#include "MemoryRule.h"
#include "PictureInput.h"
#include "View.h"
#include "Worker.h"
#include "Zoom.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The picture the source box shows, at which zoom, and which part of it: a
// picture larger than the box at its zoom is seen a part at a time. Zoomed
// out, each pixel shown is the area average of the pixels it covers;
// magnified, each stored pixel is a square of its own value.
//
// Nothing here decodes on the caller's thread, which is the window's: a file
// is opened and read a part at a time by the reader, and read whole by the
// builder, a worker of low priority, and what they give comes back as
// shown() or refused(). Picture data given whole (a
// paste, the built-in picture) is kept whole, and a move over it is shown at
// once.
//
// Of a file of at most `keptPixels`, the whole upright picture is kept once
// it is read: the builder reads it once the corner is shown, and until then a
// move reads its part from the file on the reader. A reader that decodes the
// whole picture for any part gives that decode with the corner (a progressive
// JPEG's coefficients, a HEIF frame, an interlaced PNG's rows): the builder
// converts the whole from it, moves meanwhile convert their parts from it,
// and it is dropped once the whole is kept. Where the decode holds nothing,
// the whole is read at the first move, which waits for it rather than decode
// the whole once per move.
class ShownPicture : public QObject
{
    Q_OBJECT

public:
    // `keptPixels`: the most pixels of a file kept whole; with 0 every move reads the file.
    explicit ShownPicture(QSize shownArea, qint64 keptPixels = picture::MemoryRule::KeptPixels,
                          QObject *parent = nullptr);
    // Stops what the workers are doing at its next step and waits for it.
    ~ShownPicture() override;

    // Opens `path` in place of the picture shown: its corner comes as
    // shown(), or its refusal as refused() and the picture shown before stays.
    // The old picture's reading stops, and what it held is given back, before
    // the new one's begins; moves wait until the new picture is in.
    void open(const QString &path);
    // Picture data, shown at once from its top-left.
    void showImage(const QImage &whole);
    // Picture data as a file would hold it (a pasted or dropped PNG), decoded
    // whole on the reader by the readers that open files and then shown as
    // showImage() shows it; refused() as open() refuses a file, naming the
    // data `name` ("the clipboard"), and the picture shown before stays.
    void openData(const QByteArray &encoded, const QString &name);
    // The part whose top-left is `topLeft`, in the zoomed picture's pixels,
    // moved as little as it takes to lie within the picture: shown() at once
    // where the whole is at hand and nothing need be averaged, else once a
    // worker has it; refused() where the file can no longer be read, and then
    // the part and zoom shown stay. A move to the part shown, or one made
    // while a picture is opening, does nothing; a newer move or zoom stops an
    // older one still under way.
    void moveTo(QPoint topLeft);
    // One zoom step, about `anchor`, a point of the box, which goes on
    // showing the same point of the picture as far as its edges allow.
    void zoomIn(QPoint anchor);
    void zoomOut(QPoint anchor);
    // The whole picture, or the picture at its own size about the box's centre.
    void zoomToFit();
    void zoomToOwnSize();

    // The picture's own size, upright.
    QSize pictureSize() const { return m_whole; }
    Zoom zoom() const { return m_view.zoom; }
    // The zoom as a ratio of screen to picture pixels: "1:4", "2:1".
    QString scale() const { return m_view.zoom.ratio(m_whole, m_shownArea); }
    // The picture's size at the zoom shown, and the part shown, in its pixels.
    QSize zoomedWhole() const { return m_view.zoom.zoomedSize(m_whole, m_shownArea); }
    QRect part() const { return m_view.part; }
    // The picture's own pixels the part shows, wholly or in part.
    QRect partOfWhole() const { return m_view.partOfWhole(m_whole, m_shownArea); }
    bool movable() const { return m_whole.width() > m_shownArea.width() || m_whole.height() > m_shownArea.height(); }
    // An open or a move is under way.
    bool busy() const { return m_opening || m_moving || m_moveAfterBuild; }

    // A move copies or converts its part from memory, with no file read.
    bool movesFromMemory() const;
    // The whole upright picture is in memory: moves copy, and zooms average, from it.
    bool wholeKept() const { return m_source == Source::Data || m_source == Source::FileKept; }
    // What is kept of the picture, in bytes.
    qint64 keptBytes() const;

signals:
    // The part now to be shown: a new picture's corner, or a moved part.
    void shown(const QImage &picture);
    void refused(const QString &error);
    void busyChanged(bool busy);

private:
    // What tells the file read from one rewritten or replaced since.
    using Stamp = std::array<qint64, 5>;
    static Stamp stampOf(const QString &path);
    using Stop = std::shared_ptr<std::atomic<bool>>;
    // Sets the task's flag and lets go of it.
    static void cancel(Stop &task);

    // Where the pixels of the picture shown come from.
    enum class Source {
        Data,                  // picture data, held whole in m_wholeImage
        FileByParts,           // a file read a part at a time: too large to keep, or its whole read failed
        FileWholeAtFirstMove,  // a file whose reader decodes it whole for any part, and gave no decode:
                               // its whole is read at the first move, which waits for it
        FileReadingWhole,      // a file the builder reads whole; moves read their parts from it meanwhile
        FileConvertingDecode,  // a file whose whole decode is held and converted whole by the builder;
                               // moves convert their parts from the decode meanwhile
        FileDecodeOnly,        // the same, its conversion failed: parts still come from the decode
        FileKept,              // a file held whole in m_wholeImage
    };
    // What a view needs done before it shows.
    enum class Step {
        CopyWhole,       // copied or magnified at once from m_wholeImage
        AverageWhole,    // averaged from m_wholeImage on the reader
        PartFromDecode,  // converted from the held decode on the reader
        WaitForWhole,    // taken once the builder is done, by what it leaves
        AverageFile,     // read from the file and averaged on the reader
        PartFromFile,    // read from the file on the reader
    };
    // The one answer, for every view asked for and every move that waited
    // for the whole, of what it takes.
    Step plan(const View &view) const;
    void take(Step step, const View &view);
    View placed(const Zoom &zoom, QPoint topLeft) const { return View::placed(zoom, topLeft, m_whole, m_shownArea); }
    void zoomTo(const Zoom &zoom, QPoint anchor);
    // Shows `view`: at once, or once what it needs is read or averaged.
    void request(const View &view);
    // Averages a zoomed-out view on the reader.
    void average(const View &view);
    // Opens what `read` gives, a file's corner or picture data (`path` empty).
    void startOpen(const QString &path, std::function<picture::Loaded(const std::atomic<bool> *)> read);
    // Starts an open's read on the reader once no whole read is under way.
    void readOnceBuilderIdle(Worker::Task open);
    void opened(const QString &path, picture::Loaded loaded);
    // What a move's read or a zoom's average brings back for its view: its
    // pixels or why there are none, and the size of the picture they were
    // read from.
    struct Arrived
    {
        QImage picture;
        QString error;
        QSize whole;
    };
    // What a worker hands back to the window for `view`: nothing once it is stopped.
    Worker::Result moveResult(const Stop &stop, const View &view, Arrived arrived);
    void moveArrived(const View &view, Arrived arrived);
    // A whole read has ended, finished or stopped, and given back what it held.
    void buildEnded();
    void built(const QImage &whole);
    void readPart(const View &view);
    // Shows `view`, from `picture` (the stored part it needs, or the
    // averaged part), or where that is null from the whole at hand.
    void show(const View &view, const QImage &picture);
    // Starts keeping the file's whole picture, where it is kept at all: read
    // now, or at the first move where its reader decodes it whole for any part.
    void keepWholeOnceOpened();
    // Reads the whole on the builder.
    void build();
    // Stops reading the whole and drops what is kept of it.
    void forget();
    // Stops every read under way, for another picture or the end.
    void stopAll();
    void busyMayHaveChanged(bool before);

    QSize m_shownArea;
    qint64 m_keptPixels;
    Source m_source = Source::Data;
    QString m_path;        // empty for picture data
    QImage m_wholeImage;   // the picture data, or the file kept whole
    QSize m_whole;
    View m_view;      // the view asked for last
    View m_shownView; // the view on screen, which a failed request leaves
    Stamp m_stamp{};
    bool m_decodedWhole = false;  // the file's reader decodes it whole for any part
    std::shared_ptr<picture::Decoded> m_decoded;  // the reader's whole decode, until the whole is kept from it
    // The tasks under way, each with the flag that stops it.
    Stop m_opening, m_moving, m_building;
    std::optional<View> m_moveAfterBuild;  // a move or zoom waiting for the whole
    int m_buildsUnderWay = 0;              // whole reads whose end has not come back yet
    Worker::Task m_openAfterBuilds;        // an open waiting for them, stopped ones too, to end
    // Last, so that they end first: a result never reaches a picture half gone.
    Worker m_builder{Worker::Priority::Background};  // whole reads
    Worker m_reader{Worker::Priority::Foreground};   // opens, and parts before the whole is kept
};
