/*
 * Checks CaptionLabel, a framed label whose caption can resize it and which reports an accessible
 * name built from a title and the caption. With self-sizing on, a caption gives it the text's
 * horizontal advance plus the border as width, and the font height plus the border as height. An
 * empty caption leaves only the border. Its position never moves, and with self-sizing off the
 * stored geometry stays.
 */
#include "CaptionLabel.h"

#include <QAccessible>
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
        // frameWidth covers one side only, so it is doubled to span left plus right and top plus
        // bottom.
        const int border = 2 * label.frameWidth();
        const QFontMetrics metrics(label.font());
        const QSize expected = !autoSize          ? QSize(23, 31)
                               : caption.isEmpty() ? QSize(border, border)
                                                   : QSize(metrics.horizontalAdvance(caption) + border,
                                                           metrics.height() + border);
        QCOMPARE(label.size(), expected);
    }

    // A screen reader hears what the label stands for with what it shows.
    void accessible_name_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        // An empty title gives the caption alone, and a title with a caption gives title, colon,
        // caption; a caption that is empty or equal to the title gives the title alone.
        QTest::newRow("no title: the caption") << "" << "原画像" << "原画像";
        QTest::newRow("value after its title") << "R %" << "100" << "R %: 100";
        QTest::newRow("caption that is the title") << "R" << "R" << "R";
        QTest::newRow("empty caption: the title alone") << "G" << "" << "G";
    }

    void accessible_name()
    {
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QWidget window;
        CaptionLabel label(&window);
        label.setAccessibleTitle(title);
        // Setting "0" first makes the next setCaption a real change even for the empty row, so the
        // name checked comes from an update of the caption.
        label.setCaption(QStringLiteral("0"));
        label.setCaption(caption);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QVERIFY(accessible->state().readOnly);
    }

    // A self-sizing label laid out with a stored size, as the window's
    // definition sets it up (text first, then self-sizing), and then given
    // its font: it has the size a caption change would give it, from the start.
    void fits_its_text_from_the_start_data()
    {
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("points");
        QTest::newRow("one letter, font set after") << true << "R" << 20.25;
        QTest::newRow("kanji, font set after") << true << "反転画像" << 20.25;
        QTest::newRow("one letter, font left alone") << true << "G" << 0.0;
        QTest::newRow("empty text") << true << "" << 20.25;
        QTest::newRow("fixed size keeps its stored size") << false << "100" << 20.25;
    }

    void fits_its_text_from_the_start()
    {
        QFETCH(bool, autoSize);
        QFETCH(QString, text);
        QFETCH(qreal, points);
        QWidget window;
        CaptionLabel label(&window);
        label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label.setGeometry(96, 216, 23, 31);
        // This order, text, then self-sizing, then font, is how the window's definition builds the
        // label; the size taken right after it must already match what a caption round trip gives.
        label.setText(text);
        label.setAutoSize(autoSize);
        // A points value of zero leaves the default font, covering a label whose font is never
        // set.
        if (points > 0) {
            QFont font = label.font();
            font.setPointSizeF(points);
            label.setFont(font);
        }
        const QSize atStart = label.size();

        // Switching to another caption and back forces a real change, so the size it leaves is the
        // one a caption change produces.
        label.setCaption(QStringLiteral("something else"));
        label.setCaption(text);
        QCOMPARE(atStart, label.size());
        QCOMPARE(label.pos(), QPoint(96, 216));
        if (!autoSize)
            QCOMPARE(atStart, QSize(23, 31));
        else if (!text.isEmpty())
            QCOMPARE(atStart.width(), QFontMetrics(label.font()).horizontalAdvance(text) + 2 * label.frameWidth());
    }
};

// QTEST_MAIN creates the application object the widgets here need.
QTEST_MAIN(TestCaptionLabel)
#include "tst_captionlabel.moc"
