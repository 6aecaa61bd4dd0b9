/*
 * Reads a HEIF or AVIF file's items to decide how its primary picture is decoded, and hands out
 * the coded bytes of that picture or of its tiles. read() must come first: it fills the item lists
 * held behind m_boxes, refuses item types libheif 1.15 does not decode and lets HeifGrid classify
 * the picture. The later calls read from those same lists. readCoded gathers one item's data and
 * configuration while drawing down a shared byte limit.
 */
#include "HeifPrimary.h"

#include "HeifGrid.h"
#include "HeifItems.h"
#include "HeifTransforms.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

namespace picture {
namespace {

// libheif 1.15 decodes pictures coded in these ways only. It passes over an
// item of any other kind as if it were not there, and then calls the file's
// primary picture missing, as if the file were damaged.
bool libheifDecodes(const QByteArray &type)
{
    return type == "hvc1" || type == "av01" || type == "grid" || type == "iden" || type == "iovl";
}

// The kind of an item libheif 1.15 does not decode, as people know it.
QString kindOf(const QByteArray &type)
{
    static const struct
    {
        const char *type;
        const char *kind;
    } Known[] = {
        {"unci", "uncompressed"}, {"vvc1", "VVC"}, {"avc1", "H.264"},
        {"j2k1", "JPEG 2000"},    {"jpeg", "JPEG"}, {"evc1", "EVC"},
    };
    // A type whose bytes are not all printable ASCII is shown as '?' rather than as raw bytes.
    const QString name = std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7f; })
        ? QString::fromLatin1(type)
        : QStringLiteral("?");
    for (const auto &known : Known) {
        if (type == known.type)
            return QCoreApplication::translate("picture", "%1, item type '%2'").arg(QLatin1String(known.kind), name);
    }
    return QCoreApplication::translate("picture", "item type '%1'").arg(name);
}

// The item's coded data and configuration, at most `limit` bytes, which it
// lowers by their size.
bool readCoded(const HeifItems &items, QIODevice &file, const HeifItems::Item &item, qint64 &limit,
               HeifPrimary::Coded &coded, bool &cutShort)
{
    // Only HEVC and AV1 items are handed out; any other type fails here.
    const char *configType = item.type == "hvc1" ? "hvcC" : item.type == "av01" ? "av1C" : nullptr;
    if (!configType)
        return false;
    coded.type = item.type;
    coded.config = items.property(item, configType);
    // The first byte of the a1op body is kept as the operating point; without that property the
    // field is left as it was.
    if (const QByteArray selector = HeifItems::boxBody(items.property(item, "a1op")); !selector.isEmpty())
        coded.operatingPoint = quint8(selector[0]);
    coded.data = items.data(file, item, limit, &cutShort);
    // `limit` is lowered even where the read failed and gave empty data. An alpha read after the
    // colour gets what remains: for example, a 10 MB limit less 7 MB of colour data leaves 3 MB.
    limit -= coded.data.size();
    // Both the configuration box and the data must be present.
    return !coded.config.isEmpty() && !coded.data.isEmpty();
}

} // namespace

// Kept behind a pointer so the header needs neither HeifItems nor HeifGrid.
struct HeifPrimary::Boxes
{
    HeifItems items;
    HeifGrid grid;
};

HeifPrimary::HeifPrimary() : m_boxes(std::make_unique<Boxes>()) {}

HeifPrimary::~HeifPrimary() = default;

HeifPrimary::Kind HeifPrimary::read(QIODevice &file)
{
    HeifItems &items = m_boxes->items;
    if (!items.read(file)) {
        // libheif 1.15 knows no compact layout, and calls its file not a HEIF file at all.
        const QList<HeifItems::Box> boxes = HeifItems::topLevelBoxes(file);
        if (std::any_of(boxes.cbegin(), boxes.cend(), [](const HeifItems::Box &box) { return box.type == "mini"; })) {
            m_problem = QCoreApplication::translate("picture", "a compact file, with a 'mini' box");
            return Kind::CannotDecode;
        }
        return Kind::Unread;
    }
    // A primary id with no item is not refused here; it is left to the grid read.
    if (const HeifItems::Item *primary = items.item(items.primary()); primary && !libheifDecodes(primary->type)) {
        m_problem = kindOf(primary->type);
        return Kind::CannotDecode;
    }
    HeifGrid &grid = m_boxes->grid;
    const Kind kind = grid.read(file, items);
    // The problem and claimed sides are copied whatever the kind. Crop and orientation are set
    // only for a grid, since a whole picture gets them from turnsUpright().
    m_problem = grid.problem();
    m_claimedWidth = grid.claimedWidth();
    m_claimedHeight = grid.claimedHeight();
    if (kind == Kind::Grid) {
        m_crop = QRect(grid.origin(), grid.size());
        m_orientation = grid.orientation();
    }
    return kind;
}

bool HeifPrimary::turnsUpright(QSize stored)
{
    const HeifItems &items = m_boxes->items;
    const HeifItems::Item *item = items.item(items.primary());
    HeifTransforms transforms;
    // On failure, m_crop and m_orientation keep their earlier values.
    if (!item || transforms.read(items, *item, stored) != HeifTransforms::Result::Read)
        return false;
    m_crop = transforms.crop();
    m_orientation = transforms.orientation();
    return true;
}

qint64 HeifPrimary::codedBytes(QIODevice &file) const
{
    const HeifItems &items = m_boxes->items;
    const quint32 id = items.primary();
    // Counts the primary, every item referring to it by auxl (not only its alpha) and the items it
    // is derived from by dimg.
    QList<quint32> ids = items.referrers("auxl", id) + items.references("dimg", id);
    ids.prepend(id);
    qint64 bytes = 0;
    for (const quint32 each : std::as_const(ids)) {
        if (const HeifItems::Item *item = items.item(each)) {
            for (const HeifItems::Extent &extent : item->extents)
                bytes += qint64(std::min<quint64>(extent.length, quint64(file.size())));
        }
    }
    return std::min(bytes, file.size());
}

bool HeifPrimary::coded(QIODevice &file, qint64 limit, Coded &colour, Coded &alpha, bool &cutShort) const
{
    cutShort = false;
    const HeifItems &items = m_boxes->items;
    const quint32 id = items.primary();
    const HeifItems::Item *primary = items.item(id);
    if (!primary || !readCoded(items, file, *primary, limit, colour, cutShort))
        return false;
    const HeifItems::Item *auxiliary = items.alphaOf(id);
    if (!auxiliary)
        return true;
    // A prem reference from the picture to its alpha marks the colour as premultiplied, which is
    // refused. `limit` was taken by value and has already been lowered by the colour read.
    return !items.references("prem", id).contains(auxiliary->id)
        && readCoded(items, file, *auxiliary, limit, alpha, cutShort);
}

QSize HeifPrimary::tileSize() const
{
    return m_boxes->grid.tileSize();
}

bool HeifPrimary::tileCoded(QIODevice &file, int row, int column, qint64 limit, Coded &colour, Coded &alpha,
                            bool &cutShort) const
{
    cutShort = false;
    const HeifItems &items = m_boxes->items;
    const HeifGrid &grid = m_boxes->grid;
    const HeifItems::Item *tile = items.item(grid.tile(row, column));
    if (!tile || !readCoded(items, file, *tile, limit, colour, cutShort))
        return false;
    // grid.alphaTile gives 0 where the grid has no alpha, and then only the colour tile is
    // required.
    const HeifItems::Item *alphaTile = items.item(grid.alphaTile(row, column));
    return !grid.hasAlpha() || (alphaTile && readCoded(items, file, *alphaTile, limit, alpha, cutShort));
}

bool HeifPrimary::runsPastEnd(QIODevice &file)
{
    bool pastEnd = false;
    HeifItems::topLevelBoxes(file, &pastEnd);
    return pastEnd;
}

} // namespace picture
