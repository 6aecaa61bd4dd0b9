/*
 * Decodes the coded picture of one HEIF item: HEVC through libde265, or AV1 through dav1d. decode
 * picks the decoder by the item type. Each path feeds the decoder the stream headers from the
 * item's configuration box, then the item's own data, and caps the frame size at the given pixel
 * count. On success it records the chroma subsampling, bit depth, colour signals and, for each
 * plane, a pointer, stride and size. The plane pointers point into the decoder's picture, which
 * m_de265 or m_dav1d keeps alive until the frame is destroyed or decodes again. An empty string
 * means success; anything else is the reason.
 */
#include "HeifFrame.h"

#include "ByteReader.h"
#include "Dav1dLibrary.h"
#include "De265Library.h"
#include "Reasons.h"

#include <algorithm>
#include <limits>

namespace picture {
namespace {

QString damaged(const QString &detail)
{
    return reasons::damaged(QStringLiteral("HEIF"), detail);
}

// The frames libde265 may allocate: no more pixels than the limit, the
// rest left to its own allocation.
struct FrameLimit
{
    // libde265's own allocation functions, through which every frame within the limit is allocated
    // and released.
    const de265_image_allocation *defaults = nullptr;
    qint64 pixels = 0;
    // Set when a frame was refused, so that a failed decode is reported as a picture larger than
    // its header rather than as undecodable.
    bool exceeded = false;
};

// Refuses, by returning 0, a frame with an empty side or more pixels than the limit. For a limit
// of 4,000,000, a frame of 2000 by 2001 (4,002,000 pixels) is refused. The product is taken in 64
// bits, so sides near 65535 cannot overflow.
int limitedBuffer(de265_decoder_context *context, de265_image_spec *spec, de265_image *image, void *userdata)
{
    auto &limit = *static_cast<FrameLimit *>(userdata);
    if (spec->width <= 0 || spec->height <= 0 || qint64(spec->width) * spec->height > limit.pixels) {
        limit.exceeded = true;
        return 0;
    }
    return limit.defaults->get_buffer(context, spec, image, userdata);
}

// Buffers go back through the defaults because every buffer handed out came from them.
void releaseBuffer(de265_decoder_context *context, de265_image *image, void *userdata)
{
    static_cast<FrameLimit *>(userdata)->defaults->release_buffer(context, image, userdata);
}

} // namespace

// Owns the libde265 decoder, and the library object it refers to must outlive it. A context that
// could not be created stays null and is not freed.
struct HeifFrame::De265
{
    const De265Library &lib;
    de265_decoder_context *context = nullptr;
    FrameLimit limit;

    explicit De265(const De265Library &library) : lib(library), context(lib.de265_new_decoder()) {}
    ~De265()
    {
        if (context)
            lib.de265_free_decoder(context);
    }
};

struct HeifFrame::Dav1d
{
    const Dav1dLibrary &lib;
    Dav1dContext *context = nullptr;
    QByteArray stream;  // dav1d reads it in place until it is closed
    // Starts zeroed, so the destructor's unref finds nothing to release when no picture was got.
    Dav1dPicture picture{};

    explicit Dav1d(const Dav1dLibrary &library) : lib(library) {}
    ~Dav1d()
    {
        lib.dav1d_picture_unref(&picture);
        if (context)
            lib.dav1d_close(&context);
    }
};

HeifFrame::HeifFrame() = default;

HeifFrame::~HeifFrame() = default;

// True only for 'hvc1' and 'av01' items whose decoder library loads; the reason a load fails is
// dropped here.
bool HeifFrame::decodes(const QByteArray &type)
{
    QString why;
    if (type == "hvc1")
        return De265Library::load(why);
    if (type == "av01")
        return Dav1dLibrary::load(why);
    return false;
}

// The data is moved on so that the decoder path can let go of it once the decoder holds what it
// needs.
QString HeifFrame::decode(const QByteArray &type, const QByteArray &config, QByteArray data, qint64 pixelLimit)
{
    if (type == "hvc1")
        return decodeHevc(config, std::move(data), pixelLimit);
    if (type == "av01")
        return decodeAv1(config, std::move(data), pixelLimit);
    return damaged(QStringLiteral("an item of an unknown kind"));
}

// The decoder is fed as libheif feeds it: the parameter sets the hvcC box
// holds, then the item's NAL units, each after its length.
QString HeifFrame::decodeHevc(const QByteArray &config, QByteArray data, qint64 pixelLimit)
{
    QString why;
    const De265Library *lib = De265Library::load(why);
    if (!lib)
        return damaged(why);
    // Replacing an earlier decoder releases its picture, and with it the planes recorded from it.
    m_de265 = std::make_unique<De265>(*lib);
    De265 &decoder = *m_de265;
    if (!decoder.context)
        return reasons::noMemory();
    // No worker threads are started: the decode runs on this thread alone.
    decoder.limit = {lib->de265_get_default_image_allocation_functions(), pixelLimit, false};
    de265_image_allocation limited{limitedBuffer, releaseBuffer};
    lib->de265_set_image_allocation_functions(decoder.context, &limited, &decoder.limit);

    // The hvcC body starts after its 8-byte size and type. qMin keeps the slice inside a shorter
    // box, whose reads then fail.
    ByteReader hvcC(QByteArrayView(config).sliced(qMin<qsizetype>(8, config.size())));
    // Skips the record's fixed fields that come before the byte holding the length size.
    hvcC.bytes(21);
    // The low two bits hold the NAL length size less one: 0, 1 or 3 give 1, 2 or 4 bytes, while 2
    // gives 3 bytes, which is refused below.
    const int lengthSize = (hvcC.u8() & 3) + 1;
    const int arrays = hvcC.u8();
    for (int a = 0; a < arrays && hvcC.ok(); ++a) {
        hvcC.u8();  // the NAL units' type
        // Each array holds a count of units, each unit after a 16-bit length.
        const int units = hvcC.u16();
        for (int u = 0; u < units && hvcC.ok(); ++u) {
            const QByteArrayView unit = hvcC.bytes(hvcC.u16());
            // A unit is pushed only when it was read whole.
            if (hvcC.ok())
                lib->de265_push_NAL(decoder.context, unit.data(), int(unit.size()), 0, nullptr);
        }
    }
    if (!hvcC.ok() || lengthSize == 3)
        return damaged(QStringLiteral("its decoder configuration cannot be read"));
    ByteReader units(data);
    while (!units.atEnd()) {
        // Each of the item's units comes after a length of lengthSize bytes; a length past the end
        // of the data fails the reader.
        const QByteArrayView unit = units.bytes(qsizetype(units.read(lengthSize)));
        if (!units.ok())
            return damaged(QStringLiteral("its coded data runs past its end"));
        lib->de265_push_NAL(decoder.context, unit.data(), int(unit.size()), 0, nullptr);
    }
    // libde265 holds its own copy of every unit.
    data = QByteArray();
    // Flushing marks the end of the stream, so the decoder gives out the last picture instead of
    // waiting for more.
    lib->de265_flush_data(decoder.context);

    const de265_image *image = nullptr;
    int more = 1;
    // Decoding goes on until a picture comes out or the decoder has nothing more to do. more is
    // cleared first so that a call that does not set it ends the loop.
    while (more && !image) {
        more = 0;
        if (lib->de265_decode(decoder.context, &more) != DE265_OK)
            break;
        image = lib->de265_get_next_picture(decoder.context);
    }
    // Checked before the missing picture, since a refused allocation also leaves no picture.
    if (decoder.limit.exceeded)
        return damaged(QStringLiteral("its coded picture is larger than its header says"));
    if (!image)
        return damaged(QStringLiteral("its picture cannot be decoded"));

    const de265_chroma chroma = lib->de265_get_chroma_format(image);
    m_monochrome = chroma == de265_chroma_mono;
    // 4:2:0 halves both sides of the chroma planes, 4:2:2 only their width, and 4:4:4 and
    // monochrome neither.
    m_shiftX = chroma == de265_chroma_420 || chroma == de265_chroma_422 ? 1 : 0;
    m_shiftY = chroma == de265_chroma_420 ? 1 : 0;
    m_bits = lib->de265_get_bits_per_pixel(image, 0);
    // A monochrome picture records only its first plane. Every plane recorded must share the first
    // plane's depth.
    for (int c = 0; c < (m_monochrome ? 1 : 3); ++c) {
        if (lib->de265_get_bits_per_pixel(image, c) != m_bits)
            return damaged(QStringLiteral("its channels differ in depth"));
        int stride = 0;
        m_planes[c].data = lib->de265_get_image_plane(image, c, &stride);
        m_planes[c].stride = stride;
        m_planes[c].width = lib->de265_get_image_width(image, c);
        m_planes[c].height = lib->de265_get_image_height(image, c);
    }
    m_colour = {lib->de265_get_image_colour_primaries(image), lib->de265_get_image_matrix_coefficients(image),
                lib->de265_get_image_full_range_flag(image) != 0};
    return {};
}

// The decoder is fed as libheif feeds it: the OBUs the av1C box holds, then
// the item's own.
QString HeifFrame::decodeAv1(const QByteArray &config, QByteArray data, qint64 pixelLimit)
{
    QString why;
    const Dav1dLibrary *lib = Dav1dLibrary::load(why);
    if (!lib)
        return damaged(why);
    m_dav1d = std::make_unique<Dav1d>(*lib);
    Dav1d &decoder = *m_dav1d;
    Dav1dSettings settings;
    lib->dav1d_default_settings(&settings);
    // With more threads dav1d decodes in parallel and keeps every
    // coefficient of the frame besides it: a still picture gains nothing.
    settings.n_threads = 1;
    settings.max_frame_delay = 1;
    // The pixel limit is clamped to the range of dav1d's unsigned setting.
    settings.frame_size_limit = unsigned(std::min<qint64>(pixelLimit, std::numeric_limits<unsigned>::max()));
    settings.all_layers = 0;
    if (lib->dav1d_open(&decoder.context, &settings) != 0)
        return reasons::noMemory();

    // The av1C box's first 12 bytes are its size, type and fixed configuration. Any bytes after
    // them are OBUs, which go before the item's data. A box of 12 bytes or fewer leaves the item's
    // data alone.
    decoder.stream = config.size() > 12 ? config.sliced(12) + data : std::move(data);
    if (decoder.stream.isEmpty())
        return damaged(QStringLiteral("it holds no coded data"));
    Dav1dData input{};
    // The data is wrapped in place with a release that does nothing, since decoder.stream owns the
    // bytes and outlives the decode.
    if (lib->dav1d_data_wrap(&input, reinterpret_cast<const uint8_t *>(decoder.stream.constData()),
                             size_t(decoder.stream.size()), [](const uint8_t *, void *) {}, nullptr)
        != 0)
        return reasons::noMemory();
    bool drained = false;
    int result = 0;
    // A get that asks for more data loops back to send the rest of the input. Once the input is
    // used up, one more round is allowed, and a second request for data ends the loop with that
    // result. A picture or any other error ends it at once.
    for (;;) {
        result = lib->dav1d_send_data(decoder.context, &input);
        // A send that only asks for the waiting picture to be taken first goes on to the get; any
        // other error ends the loop.
        if (result < 0 && result != DAV1D_ERR(EAGAIN))
            break;
        result = lib->dav1d_get_picture(decoder.context, &decoder.picture);
        if (result == DAV1D_ERR(EAGAIN) && !drained) {
            drained = input.sz == 0;
            continue;
        }
        break;
    }
    lib->dav1d_data_unref(&input);
    // Lack of memory is told apart from a damaged stream.
    if (result == DAV1D_ERR(ENOMEM))
        return reasons::noMemory();
    if (result < 0 || !decoder.picture.data[0])
        return damaged(QStringLiteral("its picture cannot be decoded"));

    const Dav1dPicture &picture = decoder.picture;
    const Dav1dPixelLayout layout = picture.p.layout;
    m_monochrome = layout == DAV1D_PIXEL_LAYOUT_I400;
    m_shiftX = layout == DAV1D_PIXEL_LAYOUT_I420 || layout == DAV1D_PIXEL_LAYOUT_I422 ? 1 : 0;
    m_shiftY = layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    m_bits = picture.p.bpc;
    for (int c = 0; c < (m_monochrome ? 1 : 3); ++c) {
        m_planes[c].data = static_cast<const uchar *>(picture.data[c]);
        // The luma plane has its own stride; both chroma planes share the second.
        m_planes[c].stride = qsizetype(picture.stride[c > 0 ? 1 : 0]);
        // Chroma sides round up: a width of 101 in 4:2:0 gives (101 + 1) >> 1 = 51.
        m_planes[c].width = c == 0 ? picture.p.w : (picture.p.w + m_shiftX) >> m_shiftX;
        m_planes[c].height = c == 0 ? picture.p.h : (picture.p.h + m_shiftY) >> m_shiftY;
    }
    m_colour = {int(picture.seq_hdr->pri), int(picture.seq_hdr->mtrx), picture.seq_hdr->color_range != 0};
    return {};
}

} // namespace picture
