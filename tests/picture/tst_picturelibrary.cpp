// The program uses a picture library only of its own interface.
#include "PictureLibrary.h"

#include <QTest>

class TestPictureLibrary : public QObject
{
    Q_OBJECT

private slots:
    void refusesAnotherBuildsLibrary_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");  // empty: the library is used
        QTest::newRow("the program's own") << QStringLiteral(OWN_LIBRARY) << QString();
        QTest::newRow("another interface")
            << QStringLiteral(OTHER_LIBRARY)
            << QStringLiteral("has the interface org.rgbsep.picture.PictureReader/0, where this program needs "
                              RGBSEP_PICTURE_READER_IID);
        QTest::newRow("from before it was a plugin") << QStringLiteral(OLD_LIBRARY)
                                                     << QStringLiteral("is not a Qt plugin");
        QTest::newRow("no library there") << QStringLiteral(OWN_LIBRARY "-missing")
                                          << QStringLiteral("shared library was not found");
    }

    void refusesAnotherBuildsLibrary()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const PictureLibrary library(path);
        QCOMPARE(library.reader() != nullptr, reason.isEmpty());
        QVERIFY2(library.failure().contains(reason), qPrintable(library.failure()));
        if (reason.isEmpty()) {
            const picture::Loaded loaded = library.reader()->load(QStringLiteral("/nonexistent/picture.png"),
                                                                  QRect(0, 0, 181, 149), nullptr);
            QVERIFY2(loaded.error.contains("does not exist"), qPrintable(loaded.error));
        }
    }

    // This test does not lie beside the program, so the program's own
    // library is not where it looks: every load is refused, saying why.
    void without_its_library_every_load_is_refused()
    {
        const QString path = QStringLiteral("/nonexistent/picture.png");
        const QRect wanted(0, 0, 181, 149);
        const picture::Loaded loaded = PictureLibrary::load(path, wanted);
        const picture::ZoomedPart zoomed =
            PictureLibrary::loadZoomedOut(path, wanted, nullptr, {QSize(800, 600), QSize(400, 300)});
        const std::pair<QImage, QString> results[] = {{loaded.picture, loaded.error}, {zoomed.picture, zoomed.error}};
        for (const auto &[picture, error] : results) {
            QVERIFY(picture.isNull());
            QVERIFY2(error.contains(path) && error.contains("reads pictures cannot be loaded")
                         && error.contains("shared library was not found"),
                     qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureLibrary)
#include "tst_picturelibrary.moc"
