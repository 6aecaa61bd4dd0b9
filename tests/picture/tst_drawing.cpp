// How the shown pixels are drawn from what is held, without a window or a
// worker: magnified squares, area averages and a whole converted band by
// band, each against pixels worked out by hand.
#include "Drawing.h"
#include "MemoryRule.h"

#include <QTest>

namespace {

QImage grey(QSize size, const std::vector<int> &levels)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int level = levels[size_t(y * size.width() + x)];
            image.setPixel(x, y, qRgb(level, level, level));
        }
    return image;
}

// A decode that gives the parts of `whole` as a reader's would, counting
// them, and fails the band that starts at `failingTop`.
class PicturedDecode final : public picture::Decoded
{
public:
    PicturedDecode(const QImage &whole, int failingTop = -1) : m_whole(whole), m_failingTop(failingTop) {}

    picture::Loaded part(const QRect &wanted, const std::atomic<bool> *) override
    {
        ++asked;
        picture::Loaded loaded;
        if (wanted.top() == m_failingTop) {
            loaded.error = QStringLiteral("damaged");
            return loaded;
        }
        loaded.picture = m_whole.copy(wanted);
        loaded.part = wanted;
        loaded.whole = m_whole.size();
        return loaded;
    }
    qint64 bytes() const override { return m_whole.sizeInBytes(); }

    int asked = 0;

private:
    QImage m_whole;
    int m_failingTop;
};

} // namespace

class TestDrawing : public QObject
{
    Q_OBJECT

private slots:
    // [10 20; 30 40] at 4:1 from (2, 1): columns 0-1 of the first pixel's
    // square then 3 of the second's, rows 0-2 of the first then 2 of the second.
    void magnified()
    {
        const QImage source = grey(QSize(2, 2), {10, 20, 30, 40});
        const QImage expected = grey(QSize(5, 5), {10, 10, 20, 20, 20,  //
                                                   10, 10, 20, 20, 20,  //
                                                   10, 10, 20, 20, 20,  //
                                                   30, 30, 40, 40, 40,  //
                                                   30, 30, 40, 40, 40});
        QCOMPARE(drawing::magnified(source, 4, QPoint(2, 1), QSize(5, 5)), expected);
    }

    // 4 x 4 halved: each pixel the mean of its 2 x 2, worked out in whole levels.
    void averaged_data()
    {
        QTest::addColumn<QRect>("part");
        QTest::addColumn<std::vector<int>>("levels");
        QTest::newRow("the whole, both halves of its rows") << QRect(0, 0, 2, 2) << std::vector<int>{25, 65, 105, 145};
        QTest::newRow("the right column") << QRect(1, 0, 1, 2) << std::vector<int>{65, 145};
        QTest::newRow("the bottom row") << QRect(0, 1, 2, 1) << std::vector<int>{105, 145};
    }

    void averaged()
    {
        QFETCH(QRect, part);
        QFETCH(std::vector<int>, levels);
        const QImage whole = grey(QSize(4, 4), {10, 20, 50, 60,      //
                                                30, 40, 70, 80,      //
                                                90, 100, 130, 140,   //
                                                110, 120, 150, 160});
        const picture::ZoomedOut zoom{QSize(4, 4), QSize(2, 2)};
        QCOMPARE(drawing::averaged(whole, zoom, part), grey(part.size(), levels));
    }

    // Wide enough that the whole takes three bands of the rows a band holds.
    void converted_data()
    {
        QTest::addColumn<int>("failingBand");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("given");
        QTest::addColumn<int>("bandsAsked");
        QTest::newRow("every band") << -1 << false << true << 3;
        QTest::newRow("a band that fails") << 1 << false << false << 2;
        QTest::newRow("stopped before the first band") << -1 << true << true << 0;
    }

    void converted()
    {
        QFETCH(int, failingBand);
        QFETCH(bool, stopped);
        QFETCH(bool, given);
        QFETCH(int, bandsAsked);
        const int width = 4096;
        const int bandRows = int(picture::MemoryRule::OwnUse / 32 / width);
        QImage whole(width, bandRows * 2 + 5, QImage::Format_ARGB32);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < width; ++x)
                whole.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        PicturedDecode decode(whole, failingBand < 0 ? -1 : failingBand * bandRows);
        const std::atomic<bool> stop = stopped;
        const QImage result = drawing::converted(decode, whole.size(), stop);
        QCOMPARE(decode.asked, bandsAsked);
        if (!given)
            QVERIFY(result.isNull());
        else if (!stopped)
            QCOMPARE(result, whole);
    }
};

QTEST_APPLESS_MAIN(TestDrawing)
#include "tst_drawing.moc"
