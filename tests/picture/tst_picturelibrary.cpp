// The program uses a picture library only of its own interface version.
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
        QTest::newRow("a later interface version")
            << QStringLiteral(LATER_LIBRARY)
            << QStringLiteral("is of interface version %1, where this program needs version %2")
                   .arg(picture::InterfaceVersion + 1)
                   .arg(picture::InterfaceVersion);
        QTest::newRow("no interface version") << QStringLiteral(UNVERSIONED_LIBRARY)
                                              << QStringLiteral("gives no interface version");
        QTest::newRow("no library there") << QStringLiteral(OWN_LIBRARY "-missing") << QStringLiteral("Cannot load library");
    }

    void refusesAnotherBuildsLibrary()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const PictureLibrary library(path);
        QCOMPARE(library.entry() != nullptr, reason.isEmpty());
        QVERIFY2(library.failure().contains(reason), qPrintable(library.failure()));
        if (reason.isEmpty()) {
            picture::Loaded loaded;
            library.entry()(QStringLiteral("/nonexistent/picture.png"), QRect(0, 0, 181, 149), nullptr, nullptr, loaded);
            QVERIFY2(loaded.error.contains("does not exist"), qPrintable(loaded.error));
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureLibrary)
#include "tst_picturelibrary.moc"
