#include "Orientation.h"
#include "Readers.h"
#include "Reasons.h"

#include <QIODevice>

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <vector>

namespace picture {
namespace {

// libwebp decodes from memory only, so the whole file is read first, on the
// header's word: a WebP is at most 16383 pixels a side, and a photo of that
// size stays well within a reader's share; only nearly lossless files of the
// largest pictures are refused.
using Demuxer = std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)>;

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

// Decodes the frame's pixels inside `part` (in frame coordinates) into
// `pixels` at `at`, exactly as a decode of the whole frame has them there.
// libwebp upsamples a lossy picture's colour from the neighbouring samples
// inside its crop only, and starts a crop at even coordinates: the crop takes
// a margin of two colour samples around the part wherever the frame goes on.
QString decodePart(const WebPData &frame, QSize frameSize, QRect part, QImage &pixels, QPoint at)
{
    constexpr int Margin = 4;
    const QRect crop = QRect(QPoint((part.left() - Margin) & ~1, (part.top() - Margin) & ~1),
                             part.bottomRight() + QPoint(Margin, Margin))
                       & QRect(QPoint(0, 0), frameSize);
    std::vector<uint8_t> rgba(size_t(crop.width()) * size_t(crop.height()) * 4);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return reasons::damaged(QStringLiteral("WebP"));
    config.options.use_cropping = 1;
    config.options.crop_left = crop.left();
    config.options.crop_top = crop.top();
    config.options.crop_width = crop.width();
    config.options.crop_height = crop.height();
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba.data();
    config.output.u.RGBA.stride = crop.width() * 4;
    config.output.u.RGBA.size = rgba.size();
    const VP8StatusCode status = WebPDecode(frame.bytes, frame.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return refusal(status);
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
    const QByteArray bytes = file.readAll();

    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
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
        if (QString refusal = MemoryRule::onTrust(out.size.width(), out.size.height(), bytes.size() + alpha);
            !refusal.isEmpty())
            return refusal;
    }

    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    // A first frame smaller than the canvas leaves the rest transparent.
    out.pixels.fill(Qt::transparent);
    if (part.isEmpty())
        return {};
    const QString error = decodePart(fragment, frameRect.size(), part.translated(-frameRect.topLeft()), out.pixels,
                                     part.topLeft() - out.region.topLeft());
    if (!error.isEmpty())
        out.pixels = QImage();
    return error;
}

} // namespace picture
