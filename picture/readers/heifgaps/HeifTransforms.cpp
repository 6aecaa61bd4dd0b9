/*
 * Reads an item's clap, irot and imir properties into a crop of the stored picture and an
 * orientation that turns it upright. read walks the item's property boxes in order and turns two
 * unit vectors, the stored rightward and downward directions, while it keeps the body of the first
 * clap seen before any turn. orientationOf then names the pair the vectors end as, and cropTo
 * turns the clap's fractions into whole-pixel starts. Every refusal goes through refuse, which
 * leaves its message for problem().
 */
#include "HeifTransforms.h"

#include "ByteReader.h"

#include <QCoreApplication>

namespace picture {
namespace {

// Where the stored rightward and downward directions point once upright, as
// EXIF orientations number them.
Orientation orientationOf(QPoint right, QPoint down)
{
    // The eight ways the two vectors can lie, since turns and mirrorings only swap and negate
    // their components.
    static const struct
    {
        QPoint right, down;
        Orientation orientation;
    } Table[] = {
        {{1, 0}, {0, 1}, Orientation::TopLeft},     {{-1, 0}, {0, 1}, Orientation::TopRight},
        {{-1, 0}, {0, -1}, Orientation::BottomRight}, {{1, 0}, {0, -1}, Orientation::BottomLeft},
        {{0, 1}, {1, 0}, Orientation::LeftTop},     {{0, 1}, {-1, 0}, Orientation::RightTop},
        {{0, -1}, {-1, 0}, Orientation::RightBottom}, {{0, -1}, {1, 0}, Orientation::LeftBottom},
    };
    for (const auto &entry : Table) {
        if (entry.right == right && entry.down == down)
            return entry.orientation;
    }
    // Reached only for a pair that is not in the table.
    return Orientation::TopLeft;
}

} // namespace

HeifTransforms::Result HeifTransforms::read(const HeifItems &items, const HeifItems::Item &item, QSize stored)
{
    QPoint right(1, 0), down(0, 1);
    QByteArray cleanAperture;
    for (const int index : item.properties) {
        const QByteArray &box = items.properties()[index];
        const QByteArray type = HeifItems::boxType(box);
        const QByteArray body = HeifItems::boxBody(box);
        if (type == "irot" && !body.isEmpty()) {
            // Quarter turns anticlockwise.
            for (int quarter = 0; quarter < (body[0] & 3); ++quarter) {
                // One anticlockwise quarter turn takes (x, y) to (y, -x): from as stored, right
                // (1, 0) becomes (0, -1) and down (0, 1) becomes (1, 0), which the table names
                // LeftBottom.
                right = QPoint(right.y(), -right.x());
                down = QPoint(down.y(), -down.x());
            }
        } else if (type == "imir" && !body.isEmpty()) {
            // Read as libheif 1.15 reads it, which turns every other picture:
            // axis 0 makes top and bottom change places, axis 1 left and right.
            const QPoint mirror = (body[0] & 1) ? QPoint(-1, 1) : QPoint(1, -1);
            // From as stored, axis 1 gives right (-1, 0), TopRight; axis 0 gives down (0, -1),
            // BottomLeft.
            right = QPoint(right.x() * mirror.x(), right.y() * mirror.y());
            down = QPoint(down.x() * mirror.x(), down.y() * mirror.y());
        } else if (type == "clap" && cleanAperture.isEmpty() && right == QPoint(1, 0) && down == QPoint(0, 1)) {
            cleanAperture = body;
        } else if (type == "clap") {
            return refuse(
                Result::Unsupported, QCoreApplication::translate("picture", "a picture cropped after it is turned"));
        }
    }
    // Set only once every property has been read without a refusal; a refused read leaves the
    // orientation from before.
    m_orientation = orientationOf(right, down);
    return cropTo(cleanAperture, stored);
}

HeifTransforms::Result HeifTransforms::refuse(Result result, const QString &problem)
{
    m_problem = problem;
    return result;
}

// The clean aperture: a size, and an offset of its centre from the picture's
// centre, all as fractions.
HeifTransforms::Result HeifTransforms::cropTo(const QByteArray &cleanAperture, QSize stored)
{
    // Set before any refusal, so crop() then covers the whole stored picture; with no clap that is
    // also the result.
    m_crop = QRect(QPoint(0, 0), stored);
    if (cleanAperture.isEmpty())
        return Result::Read;
    ByteReader cursor(cleanAperture);
    const qint64 width = cursor.u32(), widthDivisor = cursor.u32();
    const qint64 height = cursor.u32(), heightDivisor = cursor.u32();
    // The offsets are signed and so are read as the two's complement of their 32 bits; the sizes
    // and divisors stay unsigned.
    const qint64 horizontal = qint32(cursor.u32()), horizontalDivisor = cursor.u32();
    const qint64 vertical = qint32(cursor.u32()), verticalDivisor = cursor.u32();
    if (!cursor.ok() || widthDivisor == 0 || heightDivisor == 0 || horizontalDivisor == 0 || verticalDivisor == 0)
        return refuse(Result::Damaged, QCoreApplication::translate("picture", "its crop is damaged"));
    // A clean size must come to whole pixels: 200/2 gives 100, while 201/2 is refused.
    if (width % widthDivisor != 0 || height % heightDivisor != 0)
        return refuse(
            Result::Unsupported, QCoreApplication::translate("picture", "a picture cropped to a fraction of a pixel"));
    const qint64 clean[] = {width / widthDivisor, height / heightDivisor};
    const qint64 sides[] = {stored.width(), stored.height()};
    const qint64 offsets[] = {horizontal, vertical};
    const qint64 divisors[] = {horizontalDivisor, verticalDivisor};
    qint64 starts[2];
    for (int axis = 0; axis < 2; ++axis) {
        if (clean[axis] < 1 || clean[axis] > sides[axis])
            return refuse(Result::Damaged, QCoreApplication::translate("picture", "its crop reaches past the picture"));
        // (side - 1) / 2 + offset - (clean - 1) / 2, counted in halves of 1 / divisor.
        const qint64 halves = (sides[axis] - clean[axis]) * divisors[axis] + 2 * offsets[axis];
        // Counting in halves keeps the test in integers: stored 101 wide, clean 50, divisor 2 and
        // offset 1 give (101 - 50) * 2 + 2 = 104 halves, and 104 / 4 = 26 is the start; with
        // divisor 1 and offset 0 it is 51 halves, odd, so a half pixel.
        if (halves % (2 * divisors[axis]) != 0)
            return refuse(
                Result::Unsupported, QCoreApplication::translate("picture", "a picture cropped on half pixels"));
        starts[axis] = halves / (2 * divisors[axis]);
        // The start must lie from 0 to side minus clean, 0 to 51 in the example above, so that the
        // crop stays inside the stored picture.
        if (starts[axis] < 0 || starts[axis] > sides[axis] - clean[axis])
            return refuse(Result::Damaged, QCoreApplication::translate("picture", "its crop reaches past the picture"));
    }
    // The casts fit in int, since clean and start were both bounded by the stored sides.
    m_crop = QRect(int(starts[0]), int(starts[1]), int(clean[0]), int(clean[1]));
    return Result::Read;
}

} // namespace picture
