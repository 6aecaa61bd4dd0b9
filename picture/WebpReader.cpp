#include "KeptInTurns.h"
#include "Orientation.h"
#include "OwnFile.h"
#include "Readers.h"
#include "Reasons.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>

namespace picture {
namespace {

// libwebp decodes from memory, so the file is read into a buffer of its own
// size, on the header's word: a WebP is at most 16383 pixels a side, and a
// photo of that size stays well within a reader's share; only nearly
// lossless files of the largest pictures are refused. Of the first picture's
// coded data only as much is read as the decoder takes to reach the part's
// last row: a lossless picture is coded row after row, so a part near its top
// needs the first eighth of it (libwebp's least before it reads the codes),
// not the whole file: reading 30 MB into fresh memory takes longer here than
// decoding the part. Being read as it is decoded, such a picture also stops
// at the next read once the file is told to stop.
using Demuxer = std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)>;
using Decoder = std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)>;

// Enough of a VP8 or VP8L chunk for its kind, size and alpha.
constexpr qint64 CodedHead = 64;
// What is fed to the decoder at a time: libwebp starts again from its last
// checkpoint (at most 8 rows back) at each feed.
constexpr qint64 LeastFeed = 256 * 1024;

// The file's bytes at their own offsets. Memory a read never reached is
// zero and costs nothing, being mapped only where written.
class FileBytes
{
public:
    explicit FileBytes(qint64 size) : m_size(size)
    {
        void *memory = size > 0 ? mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                : MAP_FAILED;
        m_bytes = memory == MAP_FAILED ? nullptr : static_cast<uint8_t *>(memory);
    }
    ~FileBytes()
    {
        if (m_bytes)
            munmap(m_bytes, size_t(m_size));
    }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    uint8_t *data() const { return m_bytes; }
    qint64 size() const { return m_size; }

    // Reads [from, to) of `file` into place.
    bool read(QIODevice &file, qint64 from, qint64 to)
    {
        if (to <= from)
            return true;
        if (file.pos() != from && !file.seek(from))
            return false;
        return file.read(reinterpret_cast<char *>(m_bytes + from), to - from) == to - from;
    }

private:
    uint8_t *m_bytes = nullptr;
    qint64 m_size;
};

// Where the first picture's coded data lies, where it is lossless, and how
// much of it is read.
struct Deferred
{
    bool seen = false;  // the first coded data was met, lossless or not
    qint64 from = -1;   // past its head, which is read with the container
    qint64 to = -1;
    qint64 readTo = -1;
};

// Reads every byte of [from, to) into `bytes` but the coded data of the
// first picture (at the top or in the first animation frame) where it is
// lossless, of which only the head. A lossy picture's data is read whole:
// its rows are spread over partitions, and libwebp's incremental decoder
// would decode every row of it, not only those down to the part. A chunk
// running past `to` is read as far as the file goes: the demuxer judges it.
bool readChunks(QIODevice &file, FileBytes &bytes, qint64 from, qint64 to, bool inFrame, Deferred &deferred)
{
    qint64 at = from;
    while (at + 8 <= to) {
        if (!bytes.read(file, at, at + 8))
            return false;
        const uint8_t *header = bytes.data() + at;
        const auto is = [header](const char *fourcc) { return std::memcmp(header, fourcc, 4) == 0; };
        const qint64 payload = qFromLittleEndian<quint32>(header + 4);
        const qint64 start = at + 8;
        const qint64 end = std::min(to, start + payload + (payload & 1));  // with its padding
        const bool first = !deferred.seen && (is("VP8 ") || is("VP8L"));
        deferred.seen = deferred.seen || first;
        if (first && is("VP8L")) {
            deferred.from = deferred.readTo = std::min(end, start + CodedHead);
            deferred.to = end;
            if (!bytes.read(file, start, deferred.from))
                return false;
        } else if (!deferred.seen && !inFrame && is("ANMF")) {
            const qint64 frameChunks = std::min(end, start + 16);
            if (!bytes.read(file, start, frameChunks) || !readChunks(file, bytes, frameChunks, end, true, deferred))
                return false;
        } else if (!bytes.read(file, start, end)) {
            return false;
        }
        at = end;
    }
    return bytes.read(file, at, to);
}

QByteArray chunk(WebPDemuxer *demux, const char *fourcc)
{
    WebPChunkIterator it;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &it))
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(it.chunk.bytes), qsizetype(it.chunk.size));
    WebPDemuxReleaseChunkIterator(&it);
    return bytes;
}

QString refusal(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return reasons::incomplete();
    case VP8_STATUS_OUT_OF_MEMORY:
        return reasons::noMemory();
    default:
        return reasons::damaged(QStringLiteral("WebP"));
    }
}

// Gives the decoder `amount` more of the deferred coded data, `frame` ending
// with it, reading it from `file` first unless that is null (the data then
// being read already).
VP8StatusCode feed(WebPIDecoder *decoder, QIODevice *file, FileBytes &bytes, Deferred &deferred,
                   const WebPData &frame, qint64 amount)
{
    const qint64 next = std::min(deferred.to, deferred.readTo + amount);
    if (file && !bytes.read(*file, deferred.readTo, next))
        return VP8_STATUS_NOT_ENOUGH_DATA;
    deferred.readTo = next;
    const VP8StatusCode status =
        WebPIUpdate(decoder, frame.bytes, size_t(bytes.data() + deferred.readTo - frame.bytes));
    // All of the data given, and the decoder still asks for more: the
    // picture's data ends before the picture does.
    return status == VP8_STATUS_SUSPENDED && deferred.readTo == deferred.to ? VP8_STATUS_NOT_ENOUGH_DATA : status;
}

// `frame`'s data ends with the coded data deferred, which is then read as
// the decoder asks for it.
bool readAsDecoded(const FileBytes &bytes, const Deferred &deferred, const WebPData &frame)
{
    return deferred.from >= 0 && frame.bytes + frame.size == bytes.data() + deferred.to
        && frame.bytes <= bytes.data() + deferred.from;
}

// Decodes `frame`, whose data ends with the coded data deferred, reading
// that as the decoder asks for more, until it has the crop `config` asks for.
VP8StatusCode decodeAsRead(QIODevice &file, FileBytes &bytes, Deferred &deferred, const WebPData &frame,
                           WebPDecoderConfig &config)
{
    const Decoder decoder(WebPIDecode(nullptr, 0, &config), WebPIDelete);
    if (!decoder)
        return VP8_STATUS_OUT_OF_MEMORY;
    const qint64 amount = std::max(LeastFeed, (deferred.to - deferred.from) / 8);
    for (;;) {
        const VP8StatusCode status = feed(decoder.get(), &file, bytes, deferred, frame, amount);
        if (status != VP8_STATUS_SUSPENDED)
            return status;
    }
}

// Decodes the frame's pixels inside `part` (in frame coordinates) into
// `pixels` at `at`, exactly as a decode of the whole frame has them there.
// libwebp upsamples a lossy picture's colour from the neighbouring samples
// inside its crop only, and starts a crop at even coordinates: the crop takes
// a margin of two colour samples around the part wherever the frame goes on.
QString decodePart(QIODevice &file, FileBytes &bytes, Deferred &deferred, const WebPData &frame, QSize frameSize,
                   QRect part, QImage &pixels, QPoint at)
{
    constexpr int Margin = 4;
    const QRect crop = QRect(QPoint((part.left() - Margin) & ~1, (part.top() - Margin) & ~1),
                             part.bottomRight() + QPoint(Margin, Margin))
                       & QRect(QPoint(0, 0), frameSize);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return reasons::damaged(QStringLiteral("WebP"));
    config.options.use_cropping = 1;
    config.options.crop_left = crop.left();
    config.options.crop_top = crop.top();
    config.options.crop_width = crop.width();
    config.options.crop_height = crop.height();
    config.output.is_external_memory = 1;
    // Where the crop is the part (the whole frame, read to be kept), libwebp
    // writes straight into the picture.
    std::vector<uint8_t> rgba;
    if (crop == part) {
        config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;  // Format_ARGB32
        config.output.u.RGBA.rgba = pixels.scanLine(at.y()) + 4 * at.x();
        config.output.u.RGBA.stride = int(pixels.bytesPerLine());
        config.output.u.RGBA.size = size_t(pixels.bytesPerLine()) * size_t(part.height() - 1) + 4 * size_t(part.width());
    } else {
        rgba.resize(size_t(crop.width()) * size_t(crop.height()) * 4);
        config.output.colorspace = MODE_RGBA;
        config.output.u.RGBA.rgba = rgba.data();
        config.output.u.RGBA.stride = crop.width() * 4;
        config.output.u.RGBA.size = rgba.size();
    }
    // Where the frame's data is not the part deferred, that is read first.
    const bool deferredHere = readAsDecoded(bytes, deferred, frame);
    if (!deferredHere && deferred.readTo < deferred.to) {
        if (!bytes.read(file, deferred.readTo, deferred.to))
            return reasons::incomplete();
        deferred.readTo = deferred.to;
    }
    const VP8StatusCode status =
        deferredHere ? decodeAsRead(file, bytes, deferred, frame, config) : WebPDecode(frame.bytes, frame.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return refusal(status);
    if (crop == part)
        return {};
    const int dx = part.left() - crop.left();
    const int dy = part.top() - crop.top();
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t *p = &rgba[(size_t(y + dy) * size_t(crop.width()) + size_t(dx)) * 4];
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(at.y() + y)) + at.x();
        for (int x = 0; x < part.width(); ++x, p += 4)
            line[x] = qRgba(p[0], p[1], p[2], p[3]);
    }
    return {};
}

// A still picture decoded at its full width into the whole picture, with
// the decoder left after the rows decoded so far and the coded data fed to
// it so far: a part within those rows costs only its copy, a part further
// down the rows up to it, and complete() decodes the rest while the picture
// is shown, a few rows at a time, so that it stops soon when told to. Read
// afresh, a part costs every row above it, which is what made the first
// moves over a lossless picture slow; read whole in one call, a lossy
// picture could not be stopped.
class KeptFullWidth final : public KeptInTurns
{
public:
    // How the coded data reaches the decoder.
    struct Coding
    {
        // Read as it is fed (a lossless picture's data), from the file given
        // and then from its own; else read already (a lossy one's).
        bool readAsFed = false;
        // Until the first rows are decoded, 1 / firstFeedPart of the data is
        // fed at a time: libwebp wants an eighth of a lossless picture's data
        // before it reads the codes, and a lossy picture's first partition
        // (its modes) whole, whose size is not known here, fed in 32nds so as
        // not to reach far past it.
        int firstFeedPart = 8;
        // What the decoder holds for each row decoded beside the rows given:
        // a lossless decoder's own picture of every pixel, as any may be
        // referred back to, or a lossy one's alpha plane.
        int decoderBytesPerPixel = 0;
    };

    // Decodes `frame`, the whole of a still picture, into `whole`, in
    // Format_ARGB32 at the picture's size; the frame's data ends with the
    // coded data `deferred` delimits.
    KeptFullWidth(QIODevice &file, std::unique_ptr<FileBytes> bytes, const Deferred &deferred, const WebPData &frame,
                  QImage whole, const Coding &coding)
        : m_reading(coding.readAsFed ? &file : nullptr), m_bytes(std::move(bytes)), m_deferred(deferred)
        , m_frame(frame), m_coding(coding), m_whole(std::move(whole)), m_decoder(nullptr, WebPIDelete)
    {
        if (!WebPInitDecoderConfig(&m_config)) {
            m_failure = reasons::noMemory();
            return;
        }
        m_config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;  // Format_ARGB32
        m_config.output.is_external_memory = 1;
        m_config.output.u.RGBA.rgba = m_whole.bits();
        m_config.output.u.RGBA.stride = int(m_whole.bytesPerLine());
        m_config.output.u.RGBA.size = size_t(m_whole.sizeInBytes());
        // The decoder refers to m_config from now on.
        m_decoder.reset(WebPIDecode(nullptr, 0, &m_config));
        if (!m_decoder) {
            m_failure = reasons::noMemory();
            return;
        }
        m_base = m_deferred.readTo;
        m_held = m_bytes->size() - (m_reading ? m_deferred.to - m_deferred.readTo : 0);
        addBytes(m_held);
    }

    // Whether the decode goes on reading the file.
    bool readsFile() const { return m_reading; }
    // The file given is read no more, `file` from now on.
    void keepFile(std::unique_ptr<QFile> file)
    {
        m_file = std::move(file);
        m_reading = m_file.get();
    }

private:
    QString readRegion(StoredPicture &out) override
    {
        if (QString failure = decodeTo(out.region.bottom() + 1); !failure.isEmpty())
            return failure;
        if (QString refusal = out.allocate(); !refusal.isEmpty())
            return refusal;
        for (int y = 0; y < out.region.height(); ++y)
            std::memcpy(out.pixels.scanLine(y), m_whole.constScanLine(out.region.top() + y) + 4 * out.region.left(),
                        4 * size_t(out.region.width()));
        return {};
    }

    bool step(const std::atomic<bool> *) override
    {
        if (!m_decoder)
            return false;
        // A step is what a move waits for at most: about 8 rows of 6000
        // pixels, 3 ms here, besides the up to 8 rows libwebp decodes again
        // from its last checkpoint at each feed of a lossless picture.
        feedFor(std::max(1, 50'000 / m_whole.width()));
        return true;
    }

    // Decodes the rows down to `end`; returns why the rows there cannot be had.
    QString decodeTo(int end)
    {
        while (m_rows < end) {
            if (!m_decoder)
                return m_failure;
            // As many rows again as libwebp emits at a time, so that one
            // feed mostly does.
            feedFor(end - m_rows + 16);
        }
        return {};
    }

    // Feeds the decoder the coded data of about `rows` more rows, judged by
    // the data the rows so far took: a picture's rows differ widely in
    // cost, and a feed that reaches far decodes all it reaches.
    void feedFor(int rows)
    {
        const qint64 amount = std::max(LeastStep, m_rows == 0
                                                      ? (m_deferred.to - m_deferred.from) / m_coding.firstFeedPart
                                                      : (m_deferred.readTo - m_base) * rows / m_rows);
        const qint64 before = m_deferred.readTo;
        const VP8StatusCode status = feed(m_decoder.get(), m_reading, *m_bytes, m_deferred, m_frame, amount);
        if (m_reading) {
            m_held += m_deferred.readTo - before;
            addBytes(m_deferred.readTo - before);
        }
        if (status != VP8_STATUS_SUSPENDED && status != VP8_STATUS_OK) {
            m_failure = refusal(status);
            release();
            return;
        }
        int lastY = 0;
        if (WebPIDecGetRGB(m_decoder.get(), &lastY, nullptr, nullptr, nullptr) && lastY > m_rows) {
            // The data before the first rows decoded is not theirs alone.
            if (m_rows == 0)
                m_base = before;
            const qint64 grown = qint64(lastY - m_rows) * m_coding.decoderBytesPerPixel * m_whole.width();
            m_held += grown;
            addBytes(grown + qint64(lastY - m_rows) * m_whole.bytesPerLine());
            m_rows = lastY;
        }
        if (status == VP8_STATUS_OK) {
            release();
            setComplete();
        }
    }

    // What only decoding needs.
    void release()
    {
        m_decoder.reset();
        m_bytes.reset();
        m_file.reset();
        m_reading = nullptr;
        addBytes(-m_held);
        m_held = 0;
    }

    // Only so that a feed is never empty: a plain picture's rows may take a
    // few bytes each.
    static constexpr qint64 LeastStep = 64;

    QIODevice *m_reading;  // null where the data is read already
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<FileBytes> m_bytes;
    Deferred m_deferred;
    WebPData m_frame;  // within m_bytes
    Coding m_coding;
    QImage m_whole;
    WebPDecoderConfig m_config;
    Decoder m_decoder;  // null once every row is decoded, or decoding failed
    int m_rows = 0;     // rows above it are decoded
    qint64 m_base = 0;  // where the coded data of the rows decoded starts
    qint64 m_held = 0;  // of bytes(), what only decoding needs
    QString m_failure;
};

} // namespace

QString readWebp(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    if (file.size() > MemoryRule::ReaderShare) {
        const QByteArray head = file.peek(64);
        WebPBitstreamFeatures features;
        const bool known = WebPGetFeatures(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()),
                                           &features) == VP8_STATUS_OK;
        return MemoryRule::onTrust(known ? features.width : 0, known ? features.height : 0, file.size());
    }
    // On the heap, so that a picture whose decode is kept hands them over.
    auto bytesOwned = std::make_unique<FileBytes>(file.size());
    FileBytes &bytes = *bytesOwned;
    if (!bytes.data())
        return reasons::noMemory();
    Deferred deferred;
    if (!bytes.read(file, 0, std::min<qint64>(12, bytes.size()))
        || !readChunks(file, bytes, 12, bytes.size(), false, deferred))
        return reasons::incomplete();

    const WebPData data{bytes.data(), size_t(bytes.size())};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const Demuxer demux(WebPDemuxPartial(&data, &state), WebPDemuxDelete);
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR)
        return state == WEBP_DEMUX_PARSE_ERROR ? reasons::damaged(QStringLiteral("WebP")) : reasons::incomplete();

    out.locate(QSize(int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH)),
                     int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT))),
               exifOrientation(chunk(demux.get(), "EXIF")), wanted);
    out.iccProfile = chunk(demux.get(), "ICCP");
    out.model = ColourModel::Rgb;

    // Of an animation, the first frame, as it shows before it moves.
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        return state == WEBP_DEMUX_DONE ? reasons::damaged(QStringLiteral("WebP")) : reasons::incomplete();
    const WebPData fragment = frame.fragment;
    const QRect frameRect(frame.x_offset, frame.y_offset, frame.width, frame.height);
    const bool complete = frame.complete;
    const bool still = !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG);
    WebPBitstreamFeatures frameFeatures;
    const bool lossyAlpha = frame.has_alpha
        && WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &frameFeatures) == VP8_STATUS_OK
        && frameFeatures.format == 1;
    WebPDemuxReleaseIterator(&frame);
    if (!complete)
        return reasons::incomplete();

    // A lossy picture's alpha is decoded whole down to the shown part,
    // beside the file.
    const QRect part = out.region & frameRect;
    if (lossyAlpha) {
        const qint64 alpha = qint64(frameRect.width()) * (part.bottom() + 1);
        if (QString refusal = MemoryRule::onTrust(out.size.width(), out.size.height(), file.size() + alpha);
            !refusal.isEmpty())
            return refusal;
    }

    // A still picture within the kept limits is decoded at its full width,
    // and that decode is kept while the picture is shown, unless the part is
    // the whole (read to be kept) or a lossless picture's file cannot be had
    // again. Where memory is short for the whole, the part is decoded alone.
    const qint64 pixels = qint64(out.size.width()) * out.size.height();
    const bool lossless = readAsDecoded(bytes, deferred, fragment);
    QImage whole;
    if (still && frameRect == QRect(QPoint(0, 0), out.size) && out.region.size() != out.size
        && pixels <= MemoryRule::KeptPixels && 4 * pixels <= MemoryRule::KeptBytes
        && (lossless ? qobject_cast<QFile *>(&file) != nullptr : deferred.from < 0))
        // Allocated, not written: its pages cost nothing until decoded into.
        whole = QImage(out.size, QImage::Format_ARGB32);
    if (!whole.isNull()) {
        KeptFullWidth::Coding coding;
        if (lossless) {
            coding = {true, 8, 4};
        } else {
            // All of a lossy picture's data is read: it is fed a part at a time.
            deferred.from = deferred.readTo = fragment.bytes - bytes.data();
            deferred.to = deferred.from + qint64(fragment.size);
            coding = {false, 32, lossyAlpha ? 1 : 0};
        }
        auto kept = std::make_shared<KeptFullWidth>(file, std::move(bytesOwned), deferred, fragment, std::move(whole),
                                                    coding);
        if (QString error = kept->read(out); !error.isEmpty())
            return error;
        // Where the file cannot be had again, a move reads it afresh instead.
        if (kept->readsFile() && !kept->complete()) {
            std::unique_ptr<QFile> ownFile = ownCopy(file);
            if (!ownFile)
                return {};
            kept->keepFile(std::move(ownFile));
        }
        out.kept = std::move(kept);
        return {};
    }

    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    // A first frame smaller than the canvas leaves the rest transparent.
    if (part != out.region)
        out.pixels.fill(Qt::transparent);
    if (part.isEmpty())
        return {};
    const QString error = decodePart(file, bytes, deferred, fragment, frameRect.size(),
                                     part.translated(-frameRect.topLeft()), out.pixels,
                                     part.topLeft() - out.region.topLeft());
    if (!error.isEmpty())
        out.pixels = QImage();
    return error;
}

} // namespace picture
