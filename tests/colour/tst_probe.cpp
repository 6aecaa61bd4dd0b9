/*
 * Checks the texts probe gives for a point on the channel planes. The coordinates are rounded half
 * to even. A written cell yields each channel's value in decimal, while an empty cell or a point
 * beyond the planes yields three empty strings.
 */
#include "ChannelPlanes.h"
#include "Probe.h"

#include <QTest>

class TestProbe : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QString>("red");
        QTest::addColumn<QString>("green");
        QTest::addColumn<QString>("blue");

        QTest::newRow("written cell") << 4.0f << 7.0f << "255" << "0" << "18";
        QTest::newRow("3.5 rounds up to even 4") << 3.5f << 7.0f << "255" << "0" << "18";
        QTest::newRow("4.5 rounds down to even 4") << 4.5f << 7.0f << "255" << "0" << "18";
        // 7.5 rounds to 8, which moves the probe off the written row onto cell (4, 8), which was
        // never written.
        QTest::newRow("7.5 rounds up to even 8, an empty cell") << 4.0f << 7.5f << "" << "" << "";
        QTest::newRow("empty cell") << 5.0f << 7.0f << "" << "" << "";
        QTest::newRow("outside the planes") << 300.0f << -1.0f << "" << "" << "";
    }

    void texts()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        colour::ChannelPlanes planes;
        // Green is written as 0, so its "0" tells a written zero apart from the empty text of an
        // unwritten cell.
        planes.RedPlane.set(4, 7, 255);
        planes.GreenPlane.set(4, 7, 0);
        planes.BluePlane.set(4, 7, 18);

        const colour::ProbeTexts t = colour::probe(planes, x, y);
        QTEST(QString::fromStdString(t.red), "red");
        QTEST(QString::fromStdString(t.green), "green");
        QTEST(QString::fromStdString(t.blue), "blue");
    }
};

QTEST_APPLESS_MAIN(TestProbe)
#include "tst_probe.moc"
