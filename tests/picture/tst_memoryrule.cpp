// What the one memory rule allows a whole decode, worked out by hand from the
// figures docs/limits.md states: a header is believed for 56 MiB of a
// reader's own, 100 megapixels at most, and beyond the 56 MiB only where the
// file holds the least coded data a picture of its size takes.
#include "MemoryRule.h"

#include <QTest>

using picture::MemoryRule;

class TestMemoryRule : public QObject
{
    Q_OBJECT

private slots:
    void wholeDecode_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<qint64>("coded");
        QTest::addColumn<qint64>("leastCoded");
        QTest::addColumn<qint64>("pixelLimit");
        QTest::addColumn<QString>("reason");  // empty: the decode may go ahead

        constexpr qint64 MiB = 1024 * 1024;
        const qint64 none = MemoryRule::WholePixels;
        QTest::newRow("56 MiB on the header's word, no data") << 4000LL << 2000LL << 56 * MiB << 0LL << 0LL << none
                                                              << QString();
        QTest::newRow("a byte past 56 MiB, no floor known")
            << 4000LL << 2000LL << 56 * MiB + 1 << 1000000LL << 0LL << none << "more than the 56 MiB";
        QTest::newRow("24 megapixels, data at its floor")
            << 6000LL << 4000LL << 144000000LL << 140625LL << 140625LL << none << QString();
        QTest::newRow("24 megapixels, a byte short of its floor")
            << 6000LL << 4000LL << 144000000LL << 140624LL << 140625LL << none << "incomplete";
        QTest::newRow("100 megapixels") << 10000LL << 10000LL << 600 * MiB << 600 * MiB << 1LL << none << QString();
        QTest::newRow("a row past 100 megapixels")
            << 10000LL << 10001LL << 8 * MiB << 8 * MiB << 0LL << none
            << "(100.0 megapixels), more than the 100 megapixels";
        QTest::newRow("past a format's own maximum of 50 megapixels")
            << 8000LL << 7000LL << 8 * MiB << 8 * MiB << 0LL << 50000000LL << "more than the 50 megapixels";
        QTest::newRow("a format's own maximum above 100 megapixels")
            << 10000LL << 10001LL << 8 * MiB << 8 * MiB << 0LL << 16383LL * 16383LL << "more than the 100 megapixels";
    }

    void wholeDecode()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(qint64, needed);
        QFETCH(qint64, coded);
        QFETCH(qint64, leastCoded);
        QFETCH(qint64, pixelLimit);
        QFETCH(QString, reason);
        MemoryRule::WholeDecode decode;
        decode.width = width;
        decode.height = height;
        decode.needed = needed;
        decode.coded = coded;
        decode.leastCoded = leastCoded;
        decode.pixelLimit = pixelLimit;
        const QString refusal = MemoryRule::wholeDecode(decode);
        QCOMPARE(refusal.isEmpty(), reason.isEmpty());
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    }
};

QTEST_GUILESS_MAIN(TestMemoryRule)
#include "tst_memoryrule.moc"
