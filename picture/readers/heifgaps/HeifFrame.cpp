#include "HeifFrame.h"

#include "ByteReader.h"
#include "Dav1dLibrary.h"
#include "De265Library.h"
#include "Reasons.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <QCoreApplication>

namespace picture {
namespace {

QString damaged(const QString &detail)
{
    return reasons::damaged(QStringLiteral("HEIF"), detail);
}

// Reads an HEVC parameter set's bits, its emulation prevention bytes
// (0x000003) passed over.
class NalBits
{
public:
    explicit NalBits(QByteArrayView unit) : m_unit(unit) {}

    bool ok() const { return m_ok; }
    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    // An unsigned Exp-Golomb code, at most 32 bits long as HEVC's are.
    quint32 exponentialGolomb()
    {
        int zeros = 0;
        while (m_ok && bit() == 0) {
            if (++zeros > 31)
                m_ok = false;
        }
        return m_ok ? (quint32(1) << zeros) - 1 + bits(zeros) : 0;
    }

private:
    quint32 bit()
    {
        if (m_bit == 8) {
            ++m_at;
            if (m_at >= 2 && m_at < m_unit.size() && m_unit[m_at] == 3 && m_unit[m_at - 1] == 0 && m_unit[m_at - 2] == 0
                && m_skipped != m_at) {
                m_skipped = m_at;
                ++m_at;
            }
            m_bit = 0;
        }
        if (m_at >= m_unit.size()) {
            m_ok = false;
            return 0;
        }
        return (quint8(m_unit[m_at]) >> (7 - m_bit++)) & 1;
    }

    QByteArrayView m_unit;
    qsizetype m_at = -1;
    qsizetype m_skipped = -1;
    int m_bit = 8;
    bool m_ok = true;
};

// The pixels a sequence parameter set (NAL unit type 33) has libde265
// allocate for each picture; -1 where it cannot be read, 0 for another unit.
// libde265 allocates its pictures by its own means wherever the picture is
// filtered (SAO), so that the frame is bounded by reading the size here.
qint64 codedPixels(QByteArrayView unit)
{
    if (unit.size() < 2 || ((quint8(unit[0]) >> 1) & 0x3f) != 33)
        return 0;
    NalBits sps(unit.sliced(2));
    sps.bits(4);  // the video parameter set
    const int subLayers = int(sps.bits(3));
    sps.bits(1);
    sps.bits(96);  // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = sps.bits(1);
        level[i] = sps.bits(1);
    }
    if (subLayers > 0)
        sps.bits(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        sps.bits((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    sps.exponentialGolomb();  // its own id
    if (sps.exponentialGolomb() == 3)
        sps.bits(1);  // separate colour planes
    const qint64 width = sps.exponentialGolomb();
    const qint64 height = sps.exponentialGolomb();
    return sps.ok() ? width * height : -1;
}

// dav1d's own allocator widens a stride that is a multiple of 1024 bytes by
// 64 to spare the processor's cache, which for a 4000 x 3000 picture is
// another 0.6 MiB of frame; a still picture is read once. The sides are
// rounded up to 128 pixels and the planes aligned as dav1d asks.
int allocatePicture(Dav1dPicture *picture, void *)
{
    const int deep = picture->p.bpc > 8 ? 1 : 0;
    const Dav1dPixelLayout layout = picture->p.layout;
    const int shiftX = layout == DAV1D_PIXEL_LAYOUT_I420 || layout == DAV1D_PIXEL_LAYOUT_I422 ? 1 : 0;
    const int shiftY = layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    const size_t width = (size_t(picture->p.w) + 127) & ~size_t(127);
    const size_t height = (size_t(picture->p.h) + 127) & ~size_t(127);
    const size_t lumaStride = width << deep;
    const size_t chromaStride = layout == DAV1D_PIXEL_LAYOUT_I400 ? 0 : lumaStride >> shiftX;
    const size_t lumaSize = lumaStride * height, chromaSize = chromaStride * (height >> shiftY);
    auto *memory = static_cast<uint8_t *>(std::aligned_alloc(DAV1D_PICTURE_ALIGNMENT,
                                                             lumaSize + 2 * chromaSize + DAV1D_PICTURE_ALIGNMENT));
    if (!memory)
        return DAV1D_ERR(ENOMEM);
    picture->data[0] = memory;
    picture->data[1] = chromaSize ? memory + lumaSize : nullptr;
    picture->data[2] = chromaSize ? memory + lumaSize + chromaSize : nullptr;
    picture->stride[0] = ptrdiff_t(lumaStride);
    picture->stride[1] = ptrdiff_t(chromaStride);
    picture->allocator_data = memory;
    return 0;
}

void releasePicture(Dav1dPicture *picture, void *)
{
    std::free(picture->allocator_data);
}

} // namespace

struct HeifFrame::De265
{
    const De265Library &lib;
    de265_decoder_context *context = nullptr;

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

bool HeifFrame::decodes(const QByteArray &type)
{
    QString why;
    if (type == "hvc1")
        return De265Library::load(why);
    if (type == "av01")
        return Dav1dLibrary::load(why);
    return false;
}

QString HeifFrame::decode(const QByteArray &type, const QByteArray &config, QByteArray data, qint64 pixelLimit,
                          int operatingPoint)
{
    if (type == "hvc1")
        return decodeHevc(config, std::move(data), pixelLimit);
    if (type == "av01")
        return decodeAv1(config, std::move(data), pixelLimit, operatingPoint);
    return damaged(QCoreApplication::translate("picture", "an item of an unknown kind"));
}

// The decoder is fed as libheif feeds it: the parameter sets the hvcC box
// holds, then the item's NAL units, each after its length.
QString HeifFrame::decodeHevc(const QByteArray &config, QByteArray data, qint64 pixelLimit)
{
    QString why;
    const De265Library *lib = De265Library::load(why);
    if (!lib)
        return damaged(why);
    m_de265 = std::make_unique<De265>(*lib);
    De265 &decoder = *m_de265;
    if (!decoder.context)
        return reasons::noMemory();
    // No worker threads are started: the decode runs on this thread alone.
    bool tooLarge = false;
    const auto push = [&](QByteArrayView unit) {
        if (unit.size() < 2)
            return;  // shorter than a unit's header: nothing a decoder reads
        const qint64 pixels = codedPixels(unit);
        tooLarge = tooLarge || pixels < 0 || pixels > pixelLimit;
        lib->de265_push_NAL(decoder.context, unit.data(), int(unit.size()), 0, nullptr);
    };

    ByteReader hvcC(QByteArrayView(config).sliced(qMin<qsizetype>(8, config.size())));
    hvcC.bytes(21);
    const int lengthSize = (hvcC.u8() & 3) + 1;
    const int arrays = hvcC.u8();
    for (int a = 0; a < arrays && hvcC.ok(); ++a) {
        hvcC.u8();  // the NAL units' type
        const int units = hvcC.u16();
        for (int u = 0; u < units && hvcC.ok(); ++u) {
            const QByteArrayView unit = hvcC.bytes(hvcC.u16());
            if (hvcC.ok())
                push(unit);
        }
    }
    if (!hvcC.ok() || lengthSize == 3)
        return damaged(QCoreApplication::translate("picture", "its decoder configuration cannot be read"));
    ByteReader units(data);
    while (!units.atEnd()) {
        const QByteArrayView unit = units.bytes(qsizetype(units.read(lengthSize)));
        if (!units.ok())
            return damaged(QCoreApplication::translate("picture", "its coded data runs past its end"));
        push(unit);
    }
    if (tooLarge)
        return damaged(QCoreApplication::translate("picture", "its coded picture is larger than its header says"));
    // libde265 holds its own copy of every unit.
    data = QByteArray();
    lib->de265_flush_data(decoder.context);

    const de265_image *image = nullptr;
    int more = 1;
    while (more && !image) {
        more = 0;
        if (lib->de265_decode(decoder.context, &more) != DE265_OK)
            break;
        image = lib->de265_get_next_picture(decoder.context);
    }
    if (!image)
        return damaged(QCoreApplication::translate("picture", "its picture cannot be decoded"));

    const de265_chroma chroma = lib->de265_get_chroma_format(image);
    m_monochrome = chroma == de265_chroma_mono;
    m_shiftX = chroma == de265_chroma_420 || chroma == de265_chroma_422 ? 1 : 0;
    m_shiftY = chroma == de265_chroma_420 ? 1 : 0;
    m_bits = lib->de265_get_bits_per_pixel(image, 0);
    for (int c = 0; c < (m_monochrome ? 1 : 3); ++c) {
        if (lib->de265_get_bits_per_pixel(image, c) != m_bits)
            return damaged(QCoreApplication::translate("picture", "its channels differ in depth"));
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
QString HeifFrame::decodeAv1(const QByteArray &config, QByteArray data, qint64 pixelLimit, int operatingPoint)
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
    settings.frame_size_limit = unsigned(std::min<qint64>(pixelLimit, std::numeric_limits<unsigned>::max()));
    // A layered picture's header gives the size of its operating point's
    // highest layer, which is the one shown; the layers above it may be
    // larger, and are not decoded.
    settings.operating_point = std::clamp(operatingPoint, 0, DAV1D_MAX_OPERATING_POINTS - 1);
    settings.all_layers = 0;
    settings.allocator = {nullptr, allocatePicture, releasePicture};
    if (lib->dav1d_open(&decoder.context, &settings) != 0)
        return reasons::noMemory();

    decoder.stream = config.size() > 12 ? config.sliced(12) + data : std::move(data);
    if (decoder.stream.isEmpty())
        return damaged(QCoreApplication::translate("picture", "it holds no coded data"));
    Dav1dData input{};
    if (lib->dav1d_data_wrap(&input, reinterpret_cast<const uint8_t *>(decoder.stream.constData()),
                             size_t(decoder.stream.size()), [](const uint8_t *, void *) {}, nullptr)
        != 0)
        return reasons::noMemory();
    // Data is sent until dav1d has taken it all, then once more with none
    // to drain it; a picture not given by then is not there. dav1d takes
    // all of a still picture's data at once: the rounds only bound a
    // decoder that would never take it.
    constexpr int Rounds = 64;
    bool drained = false;
    int result = DAV1D_ERR(EAGAIN);
    for (int round = 0; round < Rounds; ++round) {
        result = lib->dav1d_send_data(decoder.context, &input);
        if (result < 0 && result != DAV1D_ERR(EAGAIN))
            break;
        result = lib->dav1d_get_picture(decoder.context, &decoder.picture);
        if (result != DAV1D_ERR(EAGAIN) || drained)
            break;
        drained = input.sz == 0;
    }
    lib->dav1d_data_unref(&input);
    // The picture holds its own reference to the frame, and the frame is
    // all that is read from here on: dav1d's state about it (its loop
    // filter's levels and masks, prediction edges, some 5 MiB for 12
    // megapixels) and the coded data go now rather than with the frame.
    lib->dav1d_close(&decoder.context);
    decoder.stream = QByteArray();
    if (result == DAV1D_ERR(ENOMEM))
        return reasons::noMemory();
    if (result < 0 || !decoder.picture.data[0])
        return damaged(QCoreApplication::translate("picture", "its picture cannot be decoded"));

    const Dav1dPicture &picture = decoder.picture;
    const Dav1dPixelLayout layout = picture.p.layout;
    m_monochrome = layout == DAV1D_PIXEL_LAYOUT_I400;
    m_shiftX = layout == DAV1D_PIXEL_LAYOUT_I420 || layout == DAV1D_PIXEL_LAYOUT_I422 ? 1 : 0;
    m_shiftY = layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    m_bits = picture.p.bpc;
    for (int c = 0; c < (m_monochrome ? 1 : 3); ++c) {
        m_planes[c].data = static_cast<const uchar *>(picture.data[c]);
        m_planes[c].stride = qsizetype(picture.stride[c > 0 ? 1 : 0]);
        m_planes[c].width = c == 0 ? picture.p.w : (picture.p.w + m_shiftX) >> m_shiftX;
        m_planes[c].height = c == 0 ? picture.p.h : (picture.p.h + m_shiftY) >> m_shiftY;
    }
    m_colour = {int(picture.seq_hdr->pri), int(picture.seq_hdr->mtrx), picture.seq_hdr->color_range != 0};
    return {};
}

} // namespace picture
