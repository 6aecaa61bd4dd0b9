// PBM, PGM and PPM, plain (text) and binary, read here rather than through
// Qt: Qt's reader allocates the whole picture its header claims before it has
// read a row. Binary rows are of one size, so only the bytes of the shown
// part's rows are read; a plain file is read through once, down to the shown
// part's last row, and forgotten as it goes.
#include "ChunkedBytes.h"
#include "Readers.h"
#include "Reasons.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>
#include <limits>
#include <vector>

namespace picture {

namespace {

enum class Kind { Bitmap, Grey, Colour };

struct Header
{
    Kind kind = Kind::Colour;
    bool plain = false;
    qint64 width = 0, height = 0;
    quint32 maxval = 1;
    qint64 dataOffset = 0;  // binary rows start here

    QString name() const
    {
        return kind == Kind::Bitmap ? QStringLiteral("PBM") : kind == Kind::Grey ? QStringLiteral("PGM")
                                                                                 : QStringLiteral("PPM");
    }
    int channels() const { return kind == Kind::Colour ? 3 : 1; }
    int sampleBytes() const { return maxval > 255 ? 2 : 1; }
};

// The file's bytes in order, a chunk at a time, for the header and for plain
// samples, which are numbers in text with comments from '#' to the line's end.
struct Text
{
    ChunkedBytes bytes;

    int next() { return bytes.next(); }

    static bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    // The first byte that is neither white space nor in a comment.
    int skipBlanks()
    {
        for (int c = next();; c = next()) {
            if (c == '#') {
                while (c != '\n' && c != '\r' && c != -1)
                    c = next();
            }
            if (c == -1 || !isSpace(c))
                return c;
        }
    }

    enum class Number { Read, End, NotANumber };
    // A decimal number and the one byte after it, which must be white space
    // (a comment counts as its line's end) or the file's end. A number past
    // `cap` reads as cap + 1.
    Number number(quint64 cap, quint64 &value)
    {
        int c = skipBlanks();
        if (c == -1)
            return Number::End;
        if (c < '0' || c > '9')
            return Number::NotANumber;
        value = 0;
        for (; c >= '0' && c <= '9'; c = next())
            value = std::min(value * 10 + quint64(c - '0'), cap + 1);
        if (c == '#')
            while (c != '\n' && c != '\r' && c != -1)
                c = next();
        return c == -1 || isSpace(c) ? Number::Read : Number::NotANumber;
    }
};

QString readHeader(Text &text, Header &h)
{
    if (text.next() != 'P')
        return reasons::damaged(QStringLiteral("PPM"));
    const int magic = text.next() - '0';
    if (magic < 1 || magic > 6)
        return reasons::damaged(QStringLiteral("PPM"));
    h.plain = magic <= 3;
    h.kind = Kind((magic - 1) % 3);

    // Sides past what a QSize holds are refused below; any larger number reads as just past it.
    constexpr quint64 SideCap = std::numeric_limits<int>::max();
    quint64 fields[3] = {0, 0, 1};
    const int count = h.kind == Kind::Bitmap ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        switch (text.number(i < 2 ? SideCap : 65535, fields[i])) {
        case Text::Number::Read:
            break;
        case Text::Number::End:
            return reasons::incomplete();
        case Text::Number::NotANumber:
            return reasons::damaged(
                h.name(), QCoreApplication::translate("picture", "its header is not three numbers"));
        }
    }
    h.width = qint64(fields[0]);
    h.height = qint64(fields[1]);
    h.maxval = quint32(fields[2]);
    h.dataOffset = text.bytes.position();
    if (h.width > qint64(SideCap) || h.height > qint64(SideCap))
        return reasons::tooLong(h.width, h.height, qint64(SideCap));
    if (h.width == 0 || h.height == 0)
        return reasons::damaged(h.name(), QCoreApplication::translate("picture", "its size cannot be read"));
    if (h.maxval == 0 || h.maxval > 65535)
        return reasons::damaged(
            h.name(), QCoreApplication::translate("picture", "its largest sample value is not 1 to 65535"));
    // Binary rows are read from where they lie, so any size a QSize holds
    // opens; plain text must be read through to the shown rows.
    return h.plain ? MemoryRule::pixels(h.width, h.height) : QString();
}

// Every sample of 0 to maxval as 0 to 255, rounded to the nearest level,
// worked out once a read rather than divided out for every sample.
struct Scale
{
    std::vector<quint8> levels;

    explicit Scale(quint32 maxval) : levels(maxval + 1)
    {
        for (quint32 v = 0; v <= maxval; ++v)
            levels[v] = quint8((v * 255 + maxval / 2) / maxval);
    }
    quint8 operator()(quint32 v) const { return levels[v]; }
};

QRgb pixelOf(const Header &h, const quint32 *samples, const Scale &scale)
{
    switch (h.kind) {
    case Kind::Bitmap:
        return samples[0] ? qRgb(0, 0, 0) : qRgb(255, 255, 255);  // 1 is ink
    case Kind::Grey: {
        const quint8 grey = scale(samples[0]);
        return qRgb(grey, grey, grey);
    }
    case Kind::Colour:
        break;
    }
    return qRgb(scale(samples[0]), scale(samples[1]), scale(samples[2]));
}

QString sampleTooLarge(const Header &h)
{
    return reasons::damaged(h.name(),
        QCoreApplication::translate("picture", "a sample is larger than its largest value, %1").arg(h.maxval));
}

QString readBinaryRows(QIODevice &file, const Header &h, const QRect &region, QImage &pixels)
{
    const Scale scale(h.maxval);
    const int channels = h.channels(), bytes = h.sampleBytes();
    const bool bits = h.kind == Kind::Bitmap;
    const qint64 rowBytes = bits ? (h.width + 7) / 8 : h.width * channels * bytes;
    const qint64 from = bits ? region.left() / 8 : qint64(region.left()) * channels * bytes;
    const qint64 used = (bits ? (qint64(region.right()) + 8) / 8 : qint64(region.right() + 1) * channels * bytes) - from;
    QByteArray row(used, Qt::Uninitialized);
    quint32 samples[3] = {};
    for (int y = region.top(); y <= region.bottom(); ++y) {
        // A header can place the row past what 64 bits count; any such row
        // lies past the file's end too.
        if (y > (file.size() - h.dataOffset) / rowBytes)
            return reasons::incomplete();
        const qint64 at = h.dataOffset + y * rowBytes + from;
        if (at + used > file.size() || !file.seek(at) || file.read(row.data(), used) != used)
            return reasons::incomplete();
        const auto *stored = reinterpret_cast<const quint8 *>(row.constData());
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y - region.top()));
        for (int x = 0; x < region.width(); ++x) {
            if (bits) {
                const int bit = region.left() % 8 + x;
                samples[0] = (stored[bit / 8] >> (7 - bit % 8)) & 1;
            } else {
                for (int c = 0; c < channels; ++c) {
                    const quint8 *s = stored + (qsizetype(x) * channels + c) * bytes;
                    samples[c] = bytes == 2 ? quint32(s[0]) << 8 | s[1] : s[0];
                    if (samples[c] > h.maxval)
                        return sampleTooLarge(h);
                }
            }
            line[x] = pixelOf(h, samples, scale);
        }
    }
    return {};
}

// Every sample down to the region's last row is read; a plain bitmap's
// samples are single digits, which need no space between them.
QString readPlainRows(Text &text, const Header &h, const QRect &region, QImage &pixels)
{
    const Scale scale(h.maxval);
    const int channels = h.channels();
    quint32 samples[3] = {};
    for (qint64 y = 0; y <= region.bottom(); ++y) {
        auto *line = y >= region.top() ? reinterpret_cast<QRgb *>(pixels.scanLine(int(y) - region.top())) : nullptr;
        for (qint64 x = 0; x < h.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                if (h.kind == Kind::Bitmap) {
                    const int digit = text.skipBlanks();
                    if (digit == -1)
                        return reasons::incomplete();
                    if (digit != '0' && digit != '1')
                        return reasons::damaged(
                            h.name(), QCoreApplication::translate("picture", "a pixel is not 0 or 1"));
                    samples[c] = quint32(digit - '0');
                    continue;
                }
                quint64 value = 0;
                const Text::Number read = text.number(h.maxval, value);
                if (read == Text::Number::End)
                    return reasons::incomplete();
                if (read == Text::Number::NotANumber)
                    return reasons::damaged(
                        h.name(), QCoreApplication::translate("picture", "a sample is not a number"));
                if (value > h.maxval)
                    return sampleTooLarge(h);
                samples[c] = quint32(value);
            }
            if (line && x >= region.left() && x <= region.right())
                line[x - region.left()] = pixelOf(h, samples, scale);
        }
    }
    return {};
}

} // namespace

QString readNetpbm(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    if (!file.seek(0))
        return reasons::incomplete();
    Text text{ChunkedBytes(file)};
    Header h;
    if (QString problem = readHeader(text, h); !problem.isEmpty())
        return problem;

    out.locate(QSize(int(h.width), int(h.height)), Orientation::TopLeft, wanted);
    out.model = ColourModel::Rgb;
    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    return h.plain ? readPlainRows(text, h, out.region, out.pixels)
                   : readBinaryRows(file, h, out.region, out.pixels);
}

} // namespace picture
