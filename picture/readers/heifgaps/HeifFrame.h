#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace picture {

// One coded HEIF item (HEVC or AV1) decoded by its decoder called directly,
// and that decoder's own frame kept as the picture: YCbCr (or grey) planes
// at their own depth, subsampled as coded. libheif 1.15 would copy the frame
// and turn the copy into RGB planes of the whole picture; the reader converts
// only the part it shows (YcbcrToRgb).
class HeifFrame
{
public:
    struct Plane
    {
        const uchar *data = nullptr;
        qsizetype stride = 0;  // in bytes
        int width = 0;
        int height = 0;
    };
    // The colour the coded stream names (its VUI or sequence header); the
    // file's nclx box, where it has one, comes first.
    struct Colour
    {
        int primaries = 2;
        int matrix = 2;
        bool fullRange = false;
    };

    HeifFrame();
    ~HeifFrame();
    HeifFrame(const HeifFrame &) = delete;
    HeifFrame &operator=(const HeifFrame &) = delete;

    // Whether items of that type ("hvc1", "av01") are decoded here, their
    // decoder loading on the first call.
    static bool decodes(const QByteArray &type);

    // Decodes `data`, an item of that type whose configuration box (hvcC,
    // av1C, header included) is `config`, on the calling thread alone; for
    // AV1, the highest layer of the operating point `operatingPoint`.
    // A frame of more than `pixelLimit` pixels is refused before the decoder
    // allocates it. Returns why it cannot be decoded; empty on success.
    QString decode(const QByteArray &type, const QByteArray &config, QByteArray data, qint64 pixelLimit,
                   int operatingPoint = 0);

    int bits() const { return m_bits; }
    bool monochrome() const { return m_monochrome; }
    // The chroma planes' subsampling: a sample covers 1 << shift pixels.
    int shiftX() const { return m_shiftX; }
    int shiftY() const { return m_shiftY; }
    Colour colour() const { return m_colour; }
    // Y, Cb, Cr (only Y for a monochrome frame), bits() bits a sample, in
    // 16-bit words above 8.
    const Plane &plane(int index) const { return m_planes[index]; }
    // What the frame's planes take.
    qint64 bytes() const
    {
        qint64 total = 0;
        for (int i = 0; i < (m_monochrome ? 1 : 3); ++i)
            total += m_planes[i].stride * m_planes[i].height;
        return total;
    }

private:
    struct De265;
    struct Dav1d;
    QString decodeHevc(const QByteArray &config, QByteArray data, qint64 pixelLimit);
    QString decodeAv1(const QByteArray &config, QByteArray data, qint64 pixelLimit, int operatingPoint);

    std::unique_ptr<De265> m_de265;
    std::unique_ptr<Dav1d> m_dav1d;
    Plane m_planes[3];
    int m_bits = 8;
    bool m_monochrome = false;
    int m_shiftX = 0;
    int m_shiftY = 0;
    Colour m_colour;
};

} // namespace picture
