// JPEG through libjpeg(-turbo) directly: only the rows and columns that cover
// the shown part are decoded, and every warning libjpeg gives about the coded
// pixels refuses the file instead of showing its guess.
#include "Readers.h"
#include "Reasons.h"
#include "StoredDecode.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMap>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace picture {

namespace {

// A Huffman-coded block takes at least one bit in a file: every block's DC
// difference has a code of its own, and no code is shorter than a bit. Real
// encoders spend two bits a block on a flat picture (cjpeg and ImageMagick
// code DC in two progressive scans: 0.25 bytes a block, docs/limits.md).
constexpr qint64 LeastBitsPerBlock = 1;
constexpr qint64 BlockBytes = sizeof(JBLOCK);
// At an eighth the scaled inverse DCT takes one coefficient of a block's 64:
// it goes no further.
constexpr int MostReduced = 8;

// Everything a decode holds lives here rather than in locals, so that
// libjpeg's jump out of an error leaves nothing behind to destroy.
struct Decoder
{
    jpeg_decompress_struct info{};

    struct Errors
    {
        jpeg_error_mgr manager{};
        std::jmp_buf jump;
        int firstWarning = 0;  // libjpeg's message code; 0 while there is none
        char warningText[JMSG_LENGTH_MAX] = {};
        bool inHeader = false;  // the markers before the first scan are being read
    } errors;

    struct Source
    {
        jpeg_source_mgr manager{};
        QIODevice *file = nullptr;
        bool ended = false;  // the file ended before libjpeg was done with it
        // As large as libjpeg's own file reader takes: a larger one only adds
        // to what a progressive picture's coefficients already cost.
        std::array<JOCTET, 4096> buffer{};
    } source;

    QByteArray exif;
    QMap<int, QByteArray> iccChunks;  // by sequence number, as ICC_PROFILE markers number them
    int iccChunkCount = 0;
    std::vector<JSAMPLE> row;
    QImage::Format format = QImage::Format_ARGB32;
    qint64 coefficientBytes = 0;  // of a file in several scans
    bool severalScans = false;    // every part then costs the whole decode

    explicit Decoder(QIODevice &file);
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    QByteArray iccProfile() const;
};

Decoder &decoderOf(j_decompress_ptr info)
{
    return *static_cast<Decoder *>(info->client_data);
}

void errorExit(j_common_ptr info)
{
    std::longjmp(decoderOf(reinterpret_cast<j_decompress_ptr>(info)).errors.jump, 1);
}

void emitMessage(j_common_ptr info, int level)
{
    Decoder::Errors &errors = decoderOf(reinterpret_cast<j_decompress_ptr>(info)).errors;
    // Negative levels are warnings; the rest is tracing. An unknown JFIF
    // revision says nothing about the picture, and neither do stray bytes
    // between the markers before the first scan, which libjpeg skips: they
    // lie outside the coded pixels, and every marker after them is read
    // whole. After a scan, stray bytes may be coded pixels the decoder lost
    // its way in, so they refuse the file as every other warning does.
    const int code = info->err->msg_code;
    if (level >= 0 || code == JWRN_JFIF_MAJOR || (code == JWRN_EXTRANEOUS_DATA && errors.inHeader)
        || errors.firstWarning)
        return;
    errors.firstWarning = code;
    info->err->format_message(info, errors.warningText);
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// At the file's end libjpeg gets an end-of-picture marker and a warning, as
// its own file reader does; the warning then refuses the file as incomplete.
boolean fillInput(j_decompress_ptr info)
{
    Decoder::Source &source = decoderOf(info).source;
    // The held coefficients have taken in the whole file, which is closed since.
    qint64 got = source.file ? source.file->read(reinterpret_cast<char *>(source.buffer.data()), qint64(source.buffer.size())) : 0;
    if (got <= 0) {
        source.ended = true;
        WARNMS(info, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.manager.next_input_byte = source.buffer.data();
    source.manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    Decoder::Source &source = decoderOf(info).source;
    if (count <= 0)
        return;
    if (size_t(count) <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += count;
        source.manager.bytes_in_buffer -= size_t(count);
        return;
    }
    // Past the buffer: seek there, and let the next read find the end if the file is shorter.
    const qint64 beyond = count - qint64(source.manager.bytes_in_buffer);
    source.manager.bytes_in_buffer = 0;
    source.file->seek(source.file->pos() + beyond);
}

int nextByte(j_decompress_ptr info)
{
    jpeg_source_mgr &source = *info->src;
    if (source.bytes_in_buffer == 0)
        fillInput(info);
    --source.bytes_in_buffer;
    return *source.next_input_byte++;
}

// APP1 and APP2 are read here, not saved by libjpeg: it would keep every such
// marker of a file, however many, while only the first EXIF block and one
// profile of at most 255 chunks matter.
boolean readAppMarker(j_decompress_ptr info)
{
    Decoder &decoder = decoderOf(info);
    const int high = nextByte(info);
    const int length = (high << 8 | nextByte(info)) - 2;
    if (length < 0)
        return TRUE;
    QByteArray data(length, Qt::Uninitialized);
    for (char &c : data)
        c = char(nextByte(info));
    if (decoder.source.ended)
        return TRUE;
    static const QByteArray ExifLead("Exif\0\0", 6);
    static const QByteArray IccLead("ICC_PROFILE\0", 12);
    if (info->unread_marker == JPEG_APP0 + 1 && decoder.exif.isEmpty() && data.startsWith(ExifLead)) {
        decoder.exif = data;
    } else if (info->unread_marker == JPEG_APP0 + 2 && data.size() > IccLead.size() + 2 && data.startsWith(IccLead)) {
        const int sequence = quint8(data.at(12)), count = quint8(data.at(13));
        if (decoder.iccChunkCount == 0)
            decoder.iccChunkCount = count;
        // A chunk that contradicts the others makes the profile unusable: no profile.
        if (count != decoder.iccChunkCount || sequence < 1 || sequence > count || decoder.iccChunks.contains(sequence))
            decoder.iccChunkCount = -1;
        else
            decoder.iccChunks.insert(sequence, data.mid(14));
    }
    return TRUE;
}

Decoder::Decoder(QIODevice &file)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.emit_message = emitMessage;
    jpeg_create_decompress(&info);
    info.client_data = this;
    info.mem->max_memory_to_use = long(MemoryRule::ReaderShare);

    source.file = &file;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillInput;
    source.manager.skip_input_data = skipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    info.src = &source.manager;
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, readAppMarker);
    jpeg_set_marker_processor(&info, JPEG_APP0 + 2, readAppMarker);
}

QByteArray Decoder::iccProfile() const
{
    if (iccChunkCount <= 0 || iccChunks.size() != iccChunkCount)
        return {};
    QByteArray profile;
    for (const QByteArray &chunk : iccChunks)
        profile += chunk;
    return profile;
}

QString reasonOf(const Decoder &decoder)
{
    const Decoder::Errors &errors = decoder.errors;
    if (decoder.source.ended)
        return reasons::incomplete();
    if (errors.firstWarning)
        return reasons::damaged(QStringLiteral("JPEG"), QString::fromLatin1(errors.warningText));
    return {};
}

// A file in several scans (progressive, or one component a scan) keeps every
// coefficient of the picture until its last scan: libjpeg is given what those
// arrays take, where the file's scan data could hold a picture of that size.
// Arithmetic coding has no such floor (a flat 24-megapixel picture takes a
// few hundred bytes), so there only the share a header is trusted for holds.
QString allowWholeDecode(Decoder &decoder)
{
    jpeg_decompress_struct &info = decoder.info;
    if (!jpeg_has_multiple_scans(&info))
        return {};
    qint64 coefficients = 0, blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        const auto roundUp = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
        coefficients += roundUp(component.width_in_blocks, component.h_samp_factor)
                        * roundUp(component.height_in_blocks, component.v_samp_factor) * BlockBytes;
        blocks += qint64(component.width_in_blocks) * component.height_in_blocks;
    }
    const QIODevice &file = *decoder.source.file;
    MemoryRule::WholeDecode decode;
    decode.width = info.image_width;
    decode.height = info.image_height;
    decode.needed = coefficients + MemoryRule::OwnUse;
    decode.coded = file.size() - file.pos() + qint64(info.src->bytes_in_buffer);
    decode.leastCoded = info.arith_code ? 0 : (blocks * LeastBitsPerBlock + 7) / 8;
    if (QString refusal = MemoryRule::wholeDecode(decode); !refusal.isEmpty())
        return refusal;
    decoder.coefficientBytes = coefficients;
    info.mem->max_memory_to_use = std::max<long>(info.mem->max_memory_to_use, long(decode.needed));
    return {};
}

// Why libjpeg jumped out of a call.
QString failure(Decoder &decoder)
{
    const int code = decoder.errors.manager.msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        return reasons::noMemory();
    // The format allows 12-bit samples, which libjpeg decodes only when built
    // for them, as the one this program uses is not.
    if (code == JERR_BAD_PRECISION && decoder.errors.manager.msg_parm.i[0] == 12)
        return QCoreApplication::translate("picture", "it is a 12-bit JPEG, which this program cannot read.");
    if (!reasonOf(decoder).isEmpty())
        return reasonOf(decoder);
    char text[JMSG_LENGTH_MAX];
    decoder.errors.manager.format_message(reinterpret_cast<j_common_ptr>(&decoder.info), text);
    return reasons::damaged(QStringLiteral("JPEG"), QString::fromLatin1(text));
}

// Gives the rows and columns of the output pass begun that cover the region,
// in the output's pixels: a reduced read's region is the whole picture.
// Only the decoder's members may hold memory here: libjpeg jumps out of it.
QString outputRegion(Decoder &decoder, StoredPicture &out)
{
    jpeg_decompress_struct &info = decoder.info;
    const QRect region(out.region.topLeft(), out.pixelSize());
    Q_ASSERT(out.reduction == 1 || region.topLeft().isNull());
    JDIMENSION left = JDIMENSION(region.x()), width = JDIMENSION(region.width());
    // Held coefficients give their regions in passes of whole rows: libjpeg
    // keeps a crop's columns for every later pass, and a pass as wide as the
    // picture cannot widen them again.
    if (width < info.output_width && !info.buffered_image)
        jpeg_crop_scanline(&info, &left, &width);  // widens to whole blocks
    else
        left = 0;
    const int skipColumns = region.x() - int(left);
    if (region.y() > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(region.y()));
    decoder.row.resize(size_t(info.output_width) * 4);
    if (QString refusal = out.allocate(decoder.format); !refusal.isEmpty())
        return refusal;
    // Rows as wide as the output go straight into the picture.
    const bool inPlace = skipColumns == 0 && JDIMENSION(region.width()) == info.output_width;
    for (int y = 0; y < region.height(); ++y) {
        JSAMPROW row = inPlace ? out.pixels.scanLine(y) : decoder.row.data();
        if (jpeg_read_scanlines(&info, &row, 1) != 1 || !reasonOf(decoder).isEmpty())
            return reasonOf(decoder).isEmpty() ? reasons::incomplete() : reasonOf(decoder);
        if (!inPlace)
            std::memcpy(out.pixels.scanLine(y), row + 4 * skipColumns, size_t(region.width()) * 4);
    }
    return {};
}

// Reads the markers before the first scan and tells `out` what they say of
// the picture and the region that shows `wanted`; returns why it cannot be
// decoded, or nothing. Called under the caller's setjmp.
QString readHeader(Decoder &decoder, const QRect &wanted, StoredPicture &out)
{
    jpeg_decompress_struct &info = decoder.info;
    decoder.errors.inHeader = true;
    jpeg_read_header(&info, TRUE);
    decoder.errors.inHeader = false;
    if (!reasonOf(decoder).isEmpty())
        return reasonOf(decoder);
    if (QString refusal = MemoryRule::pixels(info.image_width, info.image_height); !refusal.isEmpty())
        return refusal;
    if (QString refusal = allowWholeDecode(decoder); !refusal.isEmpty())
        return refusal;
    out.locate(QSize(int(info.image_width), int(info.image_height)), exifOrientation(decoder.exif), wanted);
    decoder.severalScans = jpeg_has_multiple_scans(&info);
    out.iccProfile = decoder.iccProfile();

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA is Format_ARGB32's byte order
    out.model = cmyk ? (info.saw_Adobe_marker ? ColourModel::CmykInverted : ColourModel::Cmyk)
                : info.jpeg_color_space == JCS_GRAYSCALE ? ColourModel::Grey
                                                         : ColourModel::Rgb;
    decoder.format = cmyk ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
    return {};
}

// Decodes what covers the region into `out`; returns why not, or nothing.
// A file in several scans of at most MemoryRule::KeptPixels is decoded in
// buffered-image mode and left open after its first output pass, its
// coefficients kept for others. Only the decoder's members may hold memory
// here: libjpeg jumps out of it.
QString decode(Decoder &decoder, const QRect &wanted, StoredPicture &out)
{
    jpeg_decompress_struct &info = decoder.info;
    if (setjmp(decoder.errors.jump))
        return failure(decoder);

    if (QString problem = readHeader(decoder, wanted, out); !problem.isEmpty())
        return problem;
    info.buffered_image = decoder.severalScans && qint64(info.image_width) * info.image_height <= MemoryRule::KeptPixels;
    jpeg_start_decompress(&info);
    if (info.buffered_image) {
        // Every scan is taken in first, so that the one output pass shows the final picture.
        while (!jpeg_input_complete(&info)) {
            if (jpeg_consume_input(&info) == JPEG_SUSPENDED)
                return reasons::incomplete();
        }
        if (!reasonOf(decoder).isEmpty())
            return reasonOf(decoder);
        jpeg_start_output(&info, info.input_scan_number);
    }
    if (QString problem = outputRegion(decoder, out); !problem.isEmpty())
        return problem;
    if (info.buffered_image)
        jpeg_finish_output(&info);
    else
        jpeg_abort_decompress(&info);  // the rest of the file is not read: what it holds is never shown
    return {};
}

// Decodes the whole picture with libjpeg's scaled inverse DCT, which takes
// only the lower frequencies of each block and so skips most of the work of
// a full decode. Only the decoder's members may hold memory here: libjpeg
// jumps out of it.
QString decodeReduced(Decoder &decoder, int reduction, StoredPicture &out)
{
    jpeg_decompress_struct &info = decoder.info;
    if (setjmp(decoder.errors.jump))
        return failure(decoder);

    if (QString problem = readHeader(decoder, StoredPicture::Whole, out); !problem.isEmpty())
        return problem;
    out.reduction = std::min(reduction, MostReduced);
    info.scale_num = 1;
    info.scale_denom = unsigned(out.reduction);
    jpeg_start_decompress(&info);
    // libjpeg rounds the scaled size up, as pixelSize() does.
    Q_ASSERT(QSize(int(info.output_width), int(info.output_height)) == out.pixelSize());
    if (QString problem = outputRegion(decoder, out); !problem.isEmpty())
        return problem;
    jpeg_abort_decompress(&info);
    return {};
}

// A progressive picture's coefficients, held: another region is another
// output pass over them, with no entropy decoding.
class JpegCoefficients final : public StoredDecode
{
public:
    explicit JpegCoefficients(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

    QString read(StoredPicture &out) override
    {
        // A failed pass ends them all.
        if (m_failed)
            return QCoreApplication::translate("picture", "an earlier pass over the decode failed");
        Decoder &decoder = *m_decoder;
        if (setjmp(decoder.errors.jump)) {
            m_failed = true;
            return failure(decoder);
        }
        jpeg_start_output(&decoder.info, decoder.info.input_scan_number);
        if (QString problem = outputRegion(decoder, out); !problem.isEmpty()) {
            m_failed = true;
            return problem;
        }
        jpeg_finish_output(&decoder.info);
        return {};
    }
    qint64 bytes() const override { return m_decoder->coefficientBytes; }

private:
    std::unique_ptr<Decoder> m_decoder;
    bool m_failed = false;
};

} // namespace

QString readJpeg(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    auto decoder = std::make_unique<Decoder>(file);
    const QString reason = decode(*decoder, wanted, out);
    if (!reason.isEmpty() || !decoder->severalScans)
        return reason;
    if (decoder->info.buffered_image) {
        decoder->source.file = nullptr;
        out.decode = std::make_shared<JpegCoefficients>(std::move(decoder));
    } else {
        out.decode = std::make_shared<StoredDecode>();
    }
    return {};
}

QString readJpegReduced(QIODevice &file, int reduction, StoredPicture &out)
{
    Decoder decoder(file);
    return decodeReduced(decoder, reduction, out);
}

} // namespace picture
