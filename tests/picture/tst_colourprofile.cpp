// Converting stored pixels to sRGB: profiles whose effect is worked out by
// hand, and a shown corner's worth of pixels compared with ImageMagick's
// conversion of the same pixels with the same profile.
#include "ColourProfile.h"
#include "PictureFiles.h"
#include "Reference.h"
#include "TestProfiles.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using picture::ColourModel;
using picture::StoredPicture;

namespace {

QImage rgbPixels(const QList<QRgb> &pixels)
{
    QImage image(int(pixels.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < pixels.size(); ++x)
        image.setPixel(x, 0, pixels[x]);
    return image;
}

// Four bytes a pixel: C, M, Y, K.
QImage cmykPixels(const QList<QByteArray> &inks)
{
    QImage image(int(inks.size()), 1, QImage::Format_RGBA8888);
    for (int x = 0; x < inks.size(); ++x)
        std::memcpy(image.scanLine(0) + 4 * x, inks[x].constData(), 4);
    return image;
}

QByteArray inverted(QByteArray inks)
{
    for (char &c : inks)
        c = char(255 - quint8(c));
    return inks;
}

const QSize Shown(181, 149);

// The shown corner's samples of `bits` each, `channels` to a pixel, walking
// a lattice of `levels` steps a channel from 0 to the top (and round again
// once it is through): every corner and edge of the colour cube, where a
// coarse conversion strays furthest, is among them. At 16 bits most steps
// fall between 8-bit levels.
QList<quint16> lattice(int channels, int levels, int bits)
{
    const int points = int(std::pow(levels, channels));
    const int top = (1 << bits) - 1;
    QList<quint16> samples;
    for (int i = 0; i < Shown.width() * Shown.height(); ++i)
        for (int c = 0, step = i % points; c < channels; ++c, step /= levels)
            samples.append(quint16((step % levels * top + (levels - 1) / 2) / (levels - 1)));
    return samples;
}

// The samples as ImageMagick reads raw ones: bytes, or big-endian pairs.
QByteArray raw(const QList<quint16> &samples, int bits)
{
    QByteArray bytes;
    for (quint16 sample : samples) {
        if (bits == 16)
            bytes.append(char(sample >> 8));
        bytes.append(char(sample & 0xFF));
    }
    return bytes;
}

// The samples as a reader hands them over for the model: 8-bit ones in
// Format_ARGB32 (CMYK's in Format_RGBA8888's bytes), 16-bit ones in
// Format_RGBA64.
QImage stored(const QList<quint16> &samples, ColourModel model, int bits)
{
    const bool cmyk = model == ColourModel::Cmyk || model == ColourModel::CmykInverted;
    const int channels = cmyk ? 4 : model == ColourModel::Grey ? 1 : 3;
    const quint16 top = quint16((1 << bits) - 1);
    QImage image(Shown, bits == 16 ? QImage::Format_RGBA64 : cmyk ? QImage::Format_RGBA8888 : QImage::Format_ARGB32);
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x) {
            const quint16 *s = samples.constData() + (qsizetype(y) * Shown.width() + x) * channels;
            quint16 pixel[4] = {s[0], s[std::min(1, channels - 1)], s[std::min(2, channels - 1)], top};
            if (cmyk)
                for (int c = 0; c < 4; ++c)
                    pixel[c] = model == ColourModel::Cmyk ? s[c] : quint16(top - s[c]);
            if (bits == 16)
                std::memcpy(image.scanLine(y) + 8 * x, pixel, 8);
            else if (cmyk)
                for (int c = 0; c < 4; ++c)
                    image.scanLine(y)[4 * x + c] = uchar(pixel[c]);
            else
                image.setPixel(x, y, qRgba(pixel[0], pixel[1], pixel[2], pixel[3]));
        }
    return image;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing: see scripts/setup.sh (icc-profiles-free)", qPrintable(path));
    return file.readAll();
}

} // namespace

class TestColourProfile : public QObject
{
    Q_OBJECT

private slots:
    void converts_as_imagemagick_does_data()
    {
        QTest::addColumn<ColourModel>("model");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QStringList>("options");  // ImageMagick's, before the conversion

        const QByteArray none;
        const QByteArray proPhoto = testprofiles::proPhoto();
        const QByteArray inks = testprofiles::swappedInksCmyk();
        QTest::newRow("ProPhoto RGB: matrix, D50 white, gamma 1.8") << ColourModel::Rgb << 8 << proPhoto << QStringList();
        QTest::newRow("ProPhoto RGB, 16-bit") << ColourModel::Rgb << 16 << proPhoto << QStringList();
        QTest::newRow("Display P3, as phones embed it: sRGB's curve")
            << ColourModel::Rgb << 8 << testprofiles::displayP3() << QStringList();
        QTest::newRow("Display P3, 16-bit") << ColourModel::Rgb << 16 << testprofiles::displayP3() << QStringList();
        QTest::newRow("compatible with Adobe RGB (1998): matrix, gamma 2.2")
            << ColourModel::Rgb << 8 << fileBytes("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc") << QStringList();
        QTest::newRow("table profile exchanging red and green")
            << ColourModel::Rgb << 8 << testprofiles::swappedRedGreenTable() << QStringList();
        // ImageMagick takes the perceptual intent unless told: it is told the
        // one the profile declares.
        QTest::newRow("table profile declaring relative colorimetric")
            << ColourModel::Rgb << 8 << testprofiles::declaringRelativeColorimetric() << QStringList{"-intent", "Relative"};
        QTest::newRow("declaring relative colorimetric with perceptual tables alone")
            << ColourModel::Rgb << 8 << testprofiles::raisedBlackDeclaringRelativeColorimetric()
            << QStringList{"-intent", "Perceptual"};
        QTest::newRow("CMYK table profile exchanging cyan and magenta") << ColourModel::Cmyk << 8 << inks << QStringList();
        QTest::newRow("inverted CMYK with that profile") << ColourModel::CmykInverted << 8 << inks << QStringList();
        QTest::newRow("CMYK with that profile, 16-bit") << ColourModel::Cmyk << 16 << inks << QStringList();
        // ImageMagick's own CMYK to sRGB is the plain ink formula too.
        QTest::newRow("CMYK without a profile") << ColourModel::Cmyk << 8 << none << QStringList();
        QTest::newRow("inverted CMYK without a profile") << ColourModel::CmykInverted << 8 << none << QStringList();
        QTest::newRow("grey in linear light") << ColourModel::Grey << 8 << testprofiles::linearGrey() << QStringList();
        QTest::newRow("grey in linear light, 16-bit") << ColourModel::Grey << 16 << testprofiles::linearGrey() << QStringList();
        QTest::newRow("grey by L*") << ColourModel::Grey << 8 << fileBytes("/usr/share/color/icc/Gray-CIE_L.icc") << QStringList();
    }

    // Every pixel of the shown corner within a level of ImageMagick Q16's
    // -profile to sRGB, which converts at 16 bits a sample.
    void converts_as_imagemagick_does()
    {
        QFETCH(ColourModel, model);
        QFETCH(int, bits);
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, options);
        const bool cmyk = model == ColourModel::Cmyk || model == ColourModel::CmykInverted;
        const int channels = cmyk ? 4 : model == ColourModel::Grey ? 1 : 3;
        // Grey takes every 8-bit level, or a thousand 16-bit ones, most between them.
        const int greys = bits == 8 ? 256 : 1000;
        const QList<quint16> samples = lattice(channels, cmyk ? 12 : model == ColourModel::Grey ? greys : 29, bits);

        TempFiles files;
        const QString source = QStringLiteral("%1:%2").arg(cmyk ? "cmyk" : channels == 1 ? "gray" : "rgb",
                                                           files.write("samples", raw(samples, bits)));
        const QStringList read{"-size", QStringLiteral("%1x%2").arg(Shown.width()).arg(Shown.height()),
                               "-depth", QString::number(bits), "-endian", "MSB", source};
        const QString tagged = files.path("tagged.tif");
        QStringList toSrgb;
        if (profile.isEmpty()) {
            reference::run("convert", read + QStringList{tagged});
        } else {
            reference::run("convert", read + QStringList{"-profile", files.write("source.icc", profile), tagged});
            toSrgb = options + QStringList{"-profile", files.write("srgb.icc", testprofiles::srgb())};
        }
        const QImage want = reference::magick(tagged, QRect(QPoint(0, 0), Shown), toSrgb);

        StoredPicture picture;
        picture.size = Shown;
        picture.region = QRect(QPoint(0, 0), Shown);
        picture.pixels = stored(samples, model, bits);
        picture.model = model;
        picture.iccProfile = profile;
        const QString difference = reference::difference(picture::toSrgb(picture.pixels, picture.model, picture.iccProfile), want, 1);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A picture large enough to be converted on both processors, and where
    // it lies, comes out as its rows do converted one band at a time on one
    // into pictures of their own: the halves meet where they should, and
    // neither is converted twice or left out.
    void converts_a_large_picture_as_its_bands_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("bits");
        QTest::newRow("Display P3 by its channel tables") << testprofiles::displayP3() << 8;
        QTest::newRow("16-bit ProPhoto by its channel tables") << testprofiles::proPhoto() << 16;
        QTest::newRow("a table profile, through Little CMS") << testprofiles::swappedRedGreenTable() << 8;
    }

    void converts_a_large_picture_as_its_bands()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, bits);
        const QSize size(640, 481);
        QImage pixels(size, bits == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                pixels.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 97 + y * 13), quint16(y * 131), quint16(x * y * 7), 65535 - quint16(x)));
        // The whole handed over to be converted where it lies; each band
        // still held here, so converted into a picture of its own.
        const QImage whole = picture::toSrgb(pixels.copy(), ColourModel::Rgb, profile);
        QImage bands(size, QImage::Format_ARGB32);
        for (int top = 0; top < size.height(); top += 37) {
            const QImage held = pixels.copy(QRect(0, top, size.width(), std::min(37, size.height() - top)));
            const QImage band = picture::toSrgb(held, ColourModel::Rgb, profile);
            for (int y = 0; y < band.height(); ++y)
                std::memcpy(bands.scanLine(top + y), band.constScanLine(y), size_t(band.bytesPerLine()));
        }
        QCOMPARE(whole.format(), QImage::Format_ARGB32);
        QCOMPARE(whole, bands);
    }

    // The reader and the builder may convert pictures in different profiles
    // at once: each comes out as it does alone, whichever profile's tables
    // were made last.
    void converts_by_two_profiles_at_once()
    {
        const QByteArray profiles[] = {testprofiles::displayP3(), testprofiles::proPhoto()};
        QImage pixels(64, 48, QImage::Format_ARGB32);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
        const QImage alone[] = {picture::toSrgb(pixels, ColourModel::Rgb, profiles[0]),
                                picture::toSrgb(pixels, ColourModel::Rgb, profiles[1])};
        QVERIFY(alone[0] != alone[1]);
        std::atomic<int> wrong = 0;
        {
            std::vector<std::jthread> workers;
            for (int w = 0; w < 2; ++w)
                workers.emplace_back([&, w] {
                    for (int i = 0; i < 200; ++i)
                        if (picture::toSrgb(pixels, ColourModel::Rgb, profiles[w]) != alone[w])
                            ++wrong;
                });
        }
        QCOMPARE(wrong.load(), 0);
    }

    void converts_to_srgb_data()
    {
        QTest::addColumn<ColourModel>("model");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QImage>("pixels");
        QTest::addColumn<QList<QRgb>>("expected");
        QTest::addColumn<int>("tolerance");

        const QImage rgb = rgbPixels({qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)});
        QTest::newRow("RGB without a profile is sRGB already")
            << ColourModel::Rgb << QByteArray() << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("red and green exchanged")
            << ColourModel::Rgb << testprofiles::swappedRedGreen() << rgb
            << QList<QRgb>{qRgba(30, 200, 60, 255), qRgba(180, 40, 90, 128), qRgba(128, 128, 128, 0)} << 1;
        // Worked through Adobe's primaries to XYZ and back through sRGB's:
        // 233.1, 23.8, 58.4 and 0 (clipped), 181.5, 82.6; ImageMagick's -profile
        // with the free "compatibleWithAdobeRGB1998" profile gives 233, 23, 58 and 0, 181, 82.
        QTest::newRow("Adobe RGB (1998)")
            << ColourModel::Rgb << testprofiles::adobeRgbLike() << rgb
            << QList<QRgb>{qRgba(233, 24, 58, 255), qRgba(0, 181, 83, 128), qRgba(129, 129, 129, 0)} << 1;
        QTest::newRow("a table profile exchanging red and green")
            << ColourModel::Rgb << testprofiles::swappedRedGreenTable() << rgbPixels({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)})
            << QList<QRgb>{qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)} << 1;
        QTest::newRow("grey in linear light")
            << ColourModel::Grey << testprofiles::linearGrey() << rgbPixels({qRgba(128, 128, 128, 200), qRgb(64, 64, 64), qRgb(255, 255, 255)})
            << QList<QRgb>{qRgba(188, 188, 188, 200), qRgb(137, 137, 137), qRgb(255, 255, 255)} << 1;
        QTest::newRow("grey without a profile")
            << ColourModel::Grey << QByteArray() << rgbPixels({qRgba(128, 128, 128, 200)})
            << QList<QRgb>{qRgba(128, 128, 128, 200)} << 0;

        // Without a profile each ink takes its share: light = (255 - ink) * (255 - black) / 255.
        const QList<QByteArray> inks = {QByteArray("\xFF\x00\x00\x00", 4), QByteArray("\x00\x80\x00\x40", 4),
                                        QByteArray("\x00\x00\x00\xFF", 4), QByteArray("\x00\x00\x00\x00", 4)};
        const QList<QRgb> plain = {qRgb(0, 255, 255), qRgb(191, 95, 191), qRgb(0, 0, 0), qRgb(255, 255, 255)};
        QTest::newRow("CMYK without a profile") << ColourModel::Cmyk << QByteArray() << cmykPixels(inks) << plain << 1;
        QList<QByteArray> adobe;
        for (const QByteArray &ink : inks)
            adobe.append(inverted(ink));
        QTest::newRow("inverted CMYK without a profile")
            << ColourModel::CmykInverted << QByteArray() << cmykPixels(adobe) << plain << 1;
        const QList<QRgb> swapped = {qRgb(255, 0, 255), qRgb(95, 191, 191), qRgb(0, 0, 0), qRgb(255, 255, 255)};
        const QImage nodes = cmykPixels({inks[0], QByteArray("\x00\xFF\x00\x00", 4), inks[2], inks[3]});
        QTest::newRow("CMYK with a table profile exchanging cyan and magenta")
            << ColourModel::Cmyk << testprofiles::swappedInksCmyk() << nodes
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 1;
        QList<QByteArray> adobeNodes;
        for (const QByteArray &ink : {inks[0], QByteArray("\x00\xFF\x00\x00", 4), inks[2], inks[3]})
            adobeNodes.append(inverted(ink));
        QTest::newRow("inverted CMYK with that profile")
            << ColourModel::CmykInverted << testprofiles::swappedInksCmyk() << cmykPixels(adobeNodes)
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 1;

        // A profile that cannot apply is ignored: the pixels are taken as sRGB.
        QTest::newRow("grey profile on RGB pixels")
            << ColourModel::Rgb << testprofiles::linearGrey() << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("RGB profile on CMYK pixels")
            << ColourModel::Cmyk << testprofiles::swappedRedGreen() << cmykPixels(inks) << plain << 1;
        QByteArray cut = testprofiles::swappedRedGreen();
        cut.truncate(cut.size() / 2);
        QTest::newRow("profile cut in half")
            << ColourModel::Rgb << cut << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        // Deeper samples whose profile is ignored are rounded to 8 bits: 200, 30,
        // 60, 128, and as inks (255 - 200) * (255 - 128) / 255 = 27.4 and so on.
        QImage deep(2, 1, QImage::Format_RGBA64);
        deep.setPixelColor(0, 0, QColor::fromRgba64(51500, 7800, 15350, 32896));
        deep.setPixelColor(1, 0, QColor::fromRgba64(65535, 0, 0, 0));
        QTest::newRow("16-bit RGB with a grey profile")
            << ColourModel::Rgb << testprofiles::linearGrey() << deep << QList<QRgb>{qRgba(200, 30, 60, 128), qRgba(255, 0, 0, 0)} << 0;
        QTest::newRow("16-bit CMYK with an RGB profile, by the ink formula")
            << ColourModel::Cmyk << testprofiles::swappedRedGreen() << deep << QList<QRgb>{qRgb(27, 112, 97), qRgb(0, 255, 255)} << 1;
        // Little CMS's 16-bit results rounded to the nearest 8-bit level, not
        // cut to their high byte: 412 is 1.60 levels, 64000 is 249.03.
        QImage between(2, 1, QImage::Format_RGBA64);
        between.setPixelColor(0, 0, QColor::fromRgba64(412, 64000, 20600, 65535));
        between.setPixelColor(1, 0, QColor::fromRgba64(1000, 65000, 100, 65535));
        QTest::newRow("16-bit RGB through sRGB's own profile")
            << ColourModel::Rgb << testprofiles::srgb() << between << QList<QRgb>{qRgb(2, 249, 80), qRgb(4, 253, 0)} << 0;
        QTest::newRow("text instead of a profile")
            << ColourModel::Rgb << QByteArray(200, 'x') << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
    }

    void converts_to_srgb()
    {
        QFETCH(ColourModel, model);
        QFETCH(QByteArray, profile);
        QFETCH(QImage, pixels);
        QFETCH(QList<QRgb>, expected);
        QFETCH(int, tolerance);
        StoredPicture stored;
        stored.size = pixels.size();
        stored.region = pixels.rect();
        stored.pixels = pixels;
        stored.model = model;
        stored.iccProfile = profile;

        const QImage srgb = picture::toSrgb(stored.pixels, stored.model, stored.iccProfile);

        QCOMPARE(srgb.format(), QImage::Format_ARGB32);
        QCOMPARE(srgb.size(), pixels.size());
        for (int x = 0; x < int(expected.size()); ++x) {
            const QRgb got = srgb.pixel(x, 0), want = expected[x];
            const auto near = [tolerance](int a, int b) { return qAbs(a - b) <= tolerance; };
            QVERIFY2(near(qRed(got), qRed(want)) && near(qGreen(got), qGreen(want)) && near(qBlue(got), qBlue(want))
                         && qAlpha(got) == qAlpha(want),
                     qPrintable(QStringLiteral("pixel %1: %2, expected %3")
                                    .arg(x)
                                    .arg(got, 8, 16, QLatin1Char('0'))
                                    .arg(want, 8, 16, QLatin1Char('0'))));
        }
    }
};

QTEST_MAIN(TestColourProfile)
#include "tst_colourprofile.moc"
