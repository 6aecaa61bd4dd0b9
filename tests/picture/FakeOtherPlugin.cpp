// A picture library as another build of the program would leave it in its
// place: a plugin of another interface. Its reader must never be called.
#include "PictureReader.h"

#include <QObject>

#include <cstdlib>

class FakeOtherPlugin : public QObject, public picture::PictureReader
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.rgbsep.picture.PictureReader/0")
    Q_INTERFACES(picture::PictureReader)

public:
    picture::Loaded load(const QString &, const QRect &, const std::atomic<bool> *) const override
    {
        std::abort();
    }
    picture::ZoomedPart loadZoomedOut(const QString &, const QRect &, const std::atomic<bool> *,
                                      const picture::ZoomedOut &) const override
    {
        std::abort();
    }
};

#include "FakeOtherPlugin.moc"
