/*
 * Checks ReadableText against a table of colour pairs. For each pair, contrastRatio of the
 * platform colour on the background must match a hand-worked ratio to within 0.005, and it must
 * give the same value with its arguments swapped. The rows then pin what choose returns: the
 * platform colour is kept at 4.54, 7.54, 15.30 and 21, and black is taken at 4.48 and below.
 */
#include "ReadableText.h"

#include <QTest>

class TestReadableText : public QObject
{
    Q_OBJECT

private slots:
    // Ratios as WCAG 2's formula gives them, worked by hand; #767676 and
    // #777777 are the usual greys either side of 4.5 : 1 on white.
    void rule_data()
    {
        // The columns are the text colour the platform proposes, the background under it, their
        // expected ratio, and the colour choose must return.
        QTest::addColumn<QColor>("platform");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QColor>("chosen");
        const QColor black(Qt::black), white(Qt::white);
        QTest::newRow("black on white") << black << white << 21.0 << black;
        QTest::newRow("white on black") << white << black << 21.0 << white;
        QTest::newRow("#767676 on white: just enough") << QColor(0x76, 0x76, 0x76) << white << 4.54 << QColor(0x76, 0x76, 0x76);
        // #777777 falls just short of 4.5, so choose gives black instead, which on white reaches
        // 21.
        QTest::newRow("#777777 on white: just too little") << QColor(0x77, 0x77, 0x77) << white << 4.48 << black;
        QTest::newRow("dark theme's #f0f0f0 on white") << QColor(0xf0, 0xf0, 0xf0) << white << 1.14 << black;
        QTest::newRow("dark theme's #f0f0f0 on light cyan") << QColor(0xf0, 0xf0, 0xf0) << QColor(192, 255, 255) << 1.03 << black;
        QTest::newRow("dark theme's #f0f0f0 on red") << QColor(0xf0, 0xf0, 0xf0) << QColor(Qt::red) << 3.51 << black;
        QTest::newRow("dark theme's #f0f0f0 on blue") << QColor(0xf0, 0xf0, 0xf0) << QColor(Qt::blue) << 7.54 << QColor(0xf0, 0xf0, 0xf0);
        QTest::newRow("white on red") << white << QColor(Qt::red) << 4.00 << black;
        QTest::newRow("black on green") << black << QColor(Qt::green) << 15.30 << black;
    }

    void rule()
    {
        QFETCH(QColor, platform);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QFETCH(QColor, chosen);
        // The tolerance of 0.005 fits ratios given to two decimals; on failure the message shows
        // the computed ratio.
        QVERIFY2(qAbs(ReadableText::contrastRatio(platform, background) - ratio) < 0.005,
                 qPrintable(QString::number(ReadableText::contrastRatio(platform, background))));
        // The ratio must not depend on which colour is the text and which the background.
        QCOMPARE(ReadableText::contrastRatio(background, platform), ReadableText::contrastRatio(platform, background));
        QCOMPARE(ReadableText::choose(platform, background), chosen);
    }
};

QTEST_MAIN(TestReadableText)
#include "tst_readabletext.moc"
