#include "Orientation.h"
#include "Readers.h"
#include "Reasons.h"

#include <QIODevice>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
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

// Decodes `frame`, whose data ends with the coded data deferred, reading
// that as the decoder asks for more, until it has the crop `config` asks for.
VP8StatusCode decodeAsRead(QIODevice &file, FileBytes &bytes, Deferred &deferred, const WebPData &frame,
                           WebPDecoderConfig &config)
{
    const Decoder decoder(WebPIDecode(nullptr, 0, &config), WebPIDelete);
    if (!decoder)
        return VP8_STATUS_OUT_OF_MEMORY;
    const qint64 feed = std::max(LeastFeed, (deferred.to - deferred.from) / 8);
    for (;;) {
        const qint64 next = std::min(deferred.to, deferred.readTo + feed);
        if (!bytes.read(file, deferred.readTo, next))
            return VP8_STATUS_NOT_ENOUGH_DATA;
        deferred.readTo = next;
        const VP8StatusCode status =
            WebPIUpdate(decoder.get(), frame.bytes, size_t(bytes.data() + deferred.readTo - frame.bytes));
        // All of the data given, and the decoder still asks for more: the
        // picture's data ends before the picture does.
        if (status == VP8_STATUS_SUSPENDED && deferred.readTo == deferred.to)
            return VP8_STATUS_NOT_ENOUGH_DATA;
        if (status != VP8_STATUS_SUSPENDED)
            return status;
    }
}

// Has libwebp write the decoded pixels straight into `pixels` at `at`.
void writeInto(WebPDecoderConfig &config, QImage &pixels, QPoint at, QSize size)
{
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;  // Format_ARGB32
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.scanLine(at.y()) + 4 * at.x();
    config.output.u.RGBA.stride = int(pixels.bytesPerLine());
    config.output.u.RGBA.size = size_t(pixels.bytesPerLine()) * size_t(size.height() - 1) + 4 * size_t(size.width());
}

// Decodes `frame` as `config` asks; the coded data deferred is read as the
// decoder asks for it where it is this frame's, else first.
QString decodeFrame(QIODevice &file, FileBytes &bytes, Deferred &deferred, const WebPData &frame,
                    WebPDecoderConfig &config)
{
    const bool deferredHere =
        frame.bytes + frame.size == bytes.data() + deferred.to && frame.bytes <= bytes.data() + deferred.from;
    if (!deferredHere && deferred.readTo < deferred.to) {
        if (!bytes.read(file, deferred.readTo, deferred.to))
            return reasons::incomplete();
        deferred.readTo = deferred.to;
    }
    const VP8StatusCode status =
        deferredHere ? decodeAsRead(file, bytes, deferred, frame, config) : WebPDecode(frame.bytes, frame.size, &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? QString() : refusal(status);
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
    // Where the crop is the part (the whole frame, read to be kept), libwebp
    // writes straight into the picture.
    std::vector<uint8_t> rgba;
    if (crop == part) {
        writeInto(config, pixels, at, part.size());
    } else {
        rgba.resize(size_t(crop.width()) * size_t(crop.height()) * 4);
        config.output.colorspace = MODE_RGBA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = rgba.data();
        config.output.u.RGBA.stride = crop.width() * 4;
        config.output.u.RGBA.size = rgba.size();
    }
    if (QString error = decodeFrame(file, bytes, deferred, frame, config); !error.isEmpty())
        return error;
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

// The largest power of two no larger than `most` that divides both sides:
// libwebp's rescaler spreads its pixels evenly over the picture, which
// matches a reduction's grid only where none is left over.
int evenReduction(QSize size, int most)
{
    int reduction = 1;
    while (reduction * 2 <= most && size.width() % (reduction * 2) == 0 && size.height() % (reduction * 2) == 0)
        reduction *= 2;
    return reduction;
}

// Reads what shows the upright part `wanted`, or with `reduction` above 1 the
// whole picture as FileFormat::readReduced asks.
QString read(QIODevice &file, const QRect &wanted, int reduction, StoredPicture &out)
{
    if (file.size() > MemoryRule::ReaderShare) {
        const QByteArray head = file.peek(64);
        WebPBitstreamFeatures features;
        const bool known = WebPGetFeatures(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()),
                                           &features) == VP8_STATUS_OK;
        return MemoryRule::onTrust(known ? features.width : 0, known ? features.height : 0, file.size());
    }
    FileBytes bytes(file.size());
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
    const bool hasAlpha = frame.has_alpha;
    WebPBitstreamFeatures frameFeatures;
    const bool lossyAlpha = frame.has_alpha
        && WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &frameFeatures) == VP8_STATUS_OK
        && frameFeatures.format == 1;
    WebPDemuxReleaseIterator(&frame);
    if (!complete)
        return reasons::incomplete();

    // A first frame smaller than the canvas is not reduced: its edges need
    // not fall on the reduction's grid. Nor is a picture with alpha: libwebp
    // averages a lossy one's colours without weighing them by their opacity,
    // and a lossless one's weighed at 8 bits, which misses a faint pixel's
    // colour by levels.
    if (reduction > 1) {
        out.reduction = frameRect.size() == out.size && !hasAlpha ? evenReduction(out.size, reduction) : 1;
        if (out.reduction == 1)
            return {};
    }

    // A lossy picture's alpha is decoded whole down to the shown part,
    // beside the file.
    const QRect part = out.region & frameRect;
    if (lossyAlpha) {
        const qint64 alpha = qint64(frameRect.width()) * (part.bottom() + 1);
        if (QString refusal = MemoryRule::onTrust(out.size.width(), out.size.height(), file.size() + alpha);
            !refusal.isEmpty())
            return refusal;
    }

    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    QString error;
    if (out.reduction > 1) {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return reasons::damaged(QStringLiteral("WebP"));
        config.options.use_scaling = 1;
        config.options.scaled_width = out.pixels.width();
        config.options.scaled_height = out.pixels.height();
        writeInto(config, out.pixels, QPoint(0, 0), out.pixels.size());
        error = decodeFrame(file, bytes, deferred, fragment, config);
    } else {
        // A first frame smaller than the canvas leaves the rest transparent.
        if (part != out.region)
            out.pixels.fill(Qt::transparent);
        if (part.isEmpty())
            return {};
        error = decodePart(file, bytes, deferred, fragment, frameRect.size(), part.translated(-frameRect.topLeft()),
                           out.pixels, part.topLeft() - out.region.topLeft());
    }
    if (!error.isEmpty())
        out.pixels = QImage();
    return error;
}

} // namespace

QString readWebp(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    return read(file, wanted, 1, out);
}

// libwebp still decodes every pixel (a lossless picture whole, inside it),
// but averages the rows as they come: the full-size picture is never handed
// over, nor converted to sRGB.
QString readWebpReduced(QIODevice &file, int reduction, StoredPicture &out)
{
    return read(file, StoredPicture::Whole, reduction, out);
}

} // namespace picture
