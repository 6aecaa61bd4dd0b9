#pragma once

#include "HeifItems.h"
#include "Orientation.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace picture {

// How a stored HEIF picture becomes the one to show: its crop (clap), which
// comes first, then the rotations (irot) and mirrorings (imir) in the order
// its item lists them. Only crops on whole pixels, before any turn, are read:
// a crop on half pixels would need libheif's rounding, which the program does
// not copy.
class HeifTransforms
{
public:
    enum class Result {
        Read,
        Unsupported,  // problem() says which kind
        Damaged,      // problem() says how
    };

    Result read(const HeifItems &items, const HeifItems::Item &item, QSize stored);
    QString problem() const { return m_problem; }

    // The cropped part of the stored picture, and how it turns upright.
    QRect crop() const { return m_crop; }
    Orientation orientation() const { return m_orientation; }

private:
    Result refuse(Result result, const QString &problem);
    Result cropTo(const QByteArray &cleanAperture, QSize stored);

    QRect m_crop;
    Orientation m_orientation = Orientation::TopLeft;
    QString m_problem;
};

} // namespace picture
