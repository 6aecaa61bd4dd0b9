#include "CaptionLabel.h"

#include <QTest>

class TestCaptionLabel : public QObject
{
    Q_OBJECT

private slots:
    void sizes_itself_data()
    {
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QString>("caption");
        QTest::newRow("self-sizing, three digits") << true << "255";
        QTest::newRow("self-sizing, one letter") << true << "R";
        QTest::newRow("self-sizing, empty shrinks to its border") << true << "";
        QTest::newRow("fixed size keeps its size") << false << "500";
    }

    void sizes_itself()
    {
        QFETCH(bool, autoSize);
        QFETCH(QString, caption);
        QWidget window;
        CaptionLabel label(&window);
        label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label.setGeometry(96, 216, 23, 31);
        label.setAutoSize(autoSize);
        label.setCaption(caption);

        QCOMPARE(label.text(), caption);
        QCOMPARE(label.pos(), QPoint(96, 216));
        const int border = 2 * label.frameWidth();
        const QFontMetrics metrics(label.font());
        const QSize expected = !autoSize          ? QSize(23, 31)
                               : caption.isEmpty() ? QSize(border, border)
                                                   : QSize(metrics.horizontalAdvance(caption) + border,
                                                           metrics.height() + border);
        QCOMPARE(label.size(), expected);
    }
};

QTEST_MAIN(TestCaptionLabel)
#include "tst_captionlabel.moc"
