// Pictures in and out of the window as on any desktop: dropped, pasted,
// copied and saved, and the keys people expect.
#include "ApplicationSetup.h"
#include "FormWindow.h"
#include "PictureFiles.h"

#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using Window = FormWindow;

namespace {

const QSize Area(181, 149);

// A picture wider than the box and lower: the box shows its top-left corner
// over white.
const QImage Wide = pattern(QSize(200, 100));

QImage shownOverWhite(const QImage &picture)
{
    QImage want(Area, QImage::Format_RGB32);
    for (int y = 0; y < Area.height(); ++y)
        for (int x = 0; x < Area.width(); ++x)
            want.setPixel(x, y, x < picture.width() && y < picture.height() ? picture.pixel(x, y) : qRgb(255, 255, 255));
    return want;
}

// Before and after a refusal, something in every part that input may change.
void fillWindow(Window &w)
{
    w.separate();
    w.compose();
    w.clickAt(w.box("Picture2"), QPoint(30, 20));
    QVERIFY(w.label("Label1")->text() != QStringLiteral("R"));
}

// A folder nobody may write into; root may write anywhere chmod allows.
QString readOnlyFolder(const TempFiles &files)
{
    if (::geteuid() == 0)
        return QStringLiteral("/sys");
    const QString folder = files.path(QStringLiteral("locked"));
    QDir().mkdir(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

    TempFiles m_files;

private slots:
    void initTestCase() { setUpApplication(); }

    void drop_and_paste_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");  // empty when the picture is taken

        const QString file = m_files.write(QStringLiteral("wide.png"), encode(Wide, "png"));
        QDir().mkdir(m_files.path(QStringLiteral("album")));
        QTest::newRow("drop: a local file, from a file manager") << false << "file" << QString();
        QTest::newRow("drop: picture data, from this program") << false << "image" << QString();
        QTest::newRow("drop: PNG data, from a browser") << false << "encoded" << QString();
        QTest::newRow("drop: a remote URL") << false << "remote" << "https://example.org/wide.png";
        QTest::newRow("drop: a folder") << false << "folder" << m_files.path(QStringLiteral("album"));
        QTest::newRow("drop: text only") << false << "text" << "a few words";
        QTest::newRow("paste: picture data, copied in this program") << true << "image" << QString();
        QTest::newRow("paste: PNG data, a screenshot") << true << "encoded" << QString();
        QTest::newRow("paste: PNG data cut short") << true << "cut" << "the clipboard";
        QTest::newRow("drop: PNG data cut short") << false << "cut" << "the dropped data";
        QTest::newRow("paste: a copied file") << true << "file" << QString();
        QTest::newRow("paste: text only") << true << "text" << "a few words";
        QTest::newRow("paste: an empty clipboard") << true << "nothing" << "the clipboard";
    }

    // A picture is shown as image input shows one; anything else is refused
    // with a message naming it, and nothing on screen changes.
    void drop_and_paste()
    {
        QFETCH(bool, paste);
        QFETCH(QString, kind);
        QFETCH(QString, named);

        auto *data = new QMimeData;
        if (kind == QLatin1String("file"))
            data->setUrls({QUrl::fromLocalFile(m_files.path(QStringLiteral("wide.png")))});
        else if (kind == QLatin1String("image"))
            data->setImageData(Wide);
        else if (kind == QLatin1String("encoded"))
            data->setData(QStringLiteral("image/png"), encode(Wide, "png"));
        else if (kind == QLatin1String("cut"))
            data->setData(QStringLiteral("image/png"), encode(Wide, "png").left(300));
        else if (kind == QLatin1String("remote"))
            data->setUrls({QUrl(named)});
        else if (kind == QLatin1String("folder"))
            data->setUrls({QUrl::fromLocalFile(named)});
        else if (kind == QLatin1String("text"))
            data->setText(named);

        Window w;
        fillWindow(w);
        const Window::State before = w.state();
        Window::Message message;
        if (paste) {
            QApplication::clipboard()->setMimeData(data);
            message = w.answering([&] { QTest::keyClick(&w.form, Qt::Key_V, Qt::ControlModifier); });
        } else {
            const QPoint over = w.box("Picture3")->geometry().center();
            QDragEnterEvent enter(over, Qt::CopyAction, data, Qt::NoButton, {});
            QApplication::sendEvent(&w.form, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(over, Qt::CopyAction, data, Qt::NoButton, {});
            QApplication::sendEvent(&w.form, &drop);
            QVERIFY(drop.isAccepted());
            delete data;
            message = named.isEmpty() ? Window::Message{} : w.awaitMessage();
        }

        if (named.isEmpty()) {
            QTRY_COMPARE(w.box("Picture2")->image(), shownOverWhite(Wide));
            QVERIFY(!message.shown);
            QImage blank(Area, QImage::Format_RGB32);
            for (const char *name : {"Picture1", "Picture3", "Picture4", "Picture5", "Picture6"}) {
                blank.fill(w.box(name)->backColor());
                QVERIFY2(w.box(name)->image() == blank, name);
            }
            QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));
            QCOMPARE(w.label("Label3")->text(), QStringLiteral("B"));
        } else {
            QVERIFY2(message.shown, "no message box");
            QCOMPARE(message.icon, QMessageBox::Warning);
            QVERIFY2(message.text.contains(QDir::toNativeSeparators(named)), qPrintable(message.text));
            QVERIFY(w.state() == before);
        }
    }

    // Pasted picture data is decoded on the reader, as a file is: the window
    // answers meanwhile, with the busy pointer, and the picture arrives
    // later, as the readers show it.
    void the_window_answers_while_pasted_data_is_decoded()
    {
        QTemporaryDir dir;
        // Noise does not compress: a quarter of a second or more to decode.
        const QString slow = dir.filePath("slow.png");
        QProcess convert;
        convert.start(QStringLiteral("convert"), {"-size", "4000x3000", "xc:", "+noise", "Random", "-depth", "8", slow});
        QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);
        QFile file(slow);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), file.readAll());
        QApplication::clipboard()->setMimeData(data);

        Window w;
        const QImage builtIn = w.box("Picture2")->image();
        QTest::keyClick(&w.form, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(w.form.busy(), "the pasted data was decoded before the key press returned");
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QCOMPARE(w.box("Picture2")->image(), builtIn);

        QTRY_VERIFY_WITH_TIMEOUT(!w.form.busy(), 30000);
        QVERIFY(!QGuiApplication::overrideCursor());
        // Qt's own PNG decoder, another reading of the same bytes; the colour
        // space it notes from the file's gAMA is not the pixels'.
        QImage corner = QImage(slow).copy(QRect(QPoint(0, 0), Area)).convertToFormat(QImage::Format_RGB32);
        corner.setColorSpace(QColorSpace());
        QCOMPARE(w.box("Picture2")->image(), corner);
    }

    void pasted_deep_picture_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("16-bit RGBA") << QImage::Format_RGBA64;
        QTest::newRow("16-bit RGB") << QImage::Format_RGBX64;
        QTest::newRow("16-bit grey") << QImage::Format_Grayscale16;
    }

    // Samples deeper than 8 bits show at the nearest level, not cut to their
    // high byte: 412 of 65535 is 1.60 levels, 64000 is 249.03.
    void pasted_deep_picture()
    {
        QFETCH(QImage::Format, format);
        const QList<quint16> samples{412, 64000, 129, 128};
        const QList<int> levels{2, 249, 1, 0};
        QImage deep(int(samples.size()), 1, format);
        for (int x = 0; x < int(samples.size()); ++x)
            deep.setPixelColor(x, 0, QColor::fromRgba64(samples[x], samples[x], samples[x]));
        auto *data = new QMimeData;
        data->setImageData(deep);
        QApplication::clipboard()->setMimeData(data);

        Window w;
        QTest::keyClick(&w.form, Qt::Key_V, Qt::ControlModifier);
        const QImage shown = w.box("Picture2")->image();
        for (int x = 0; x < int(levels.size()); ++x)
            QCOMPARE(shown.pixel(x, 0), qRgb(levels[x], levels[x], levels[x]));
    }

    void copy_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Ctrl+C on the focused source box") << "Picture2" << false;
        QTest::newRow("Copy from the inverted box's menu") << "Picture1" << true;
        QTest::newRow("Copy from the composed box's menu") << "Picture6" << true;
    }

    // Exactly the pixels the box shows, all 181 x 149 of them.
    void copy()
    {
        QFETCH(QString, box);
        QFETCH(bool, byMenu);
        Window w;
        fillWindow(w);
        QApplication::clipboard()->clear();
        if (byMenu) {
            QVERIFY(w.pressForMenu(w.box(qPrintable(box)), QPoint(50, 40), QStringLiteral("Copy")));
        } else {
            w.box(qPrintable(box))->setFocus();
            QTest::keyClick(w.box(qPrintable(box)), Qt::Key_C, Qt::ControlModifier);
        }
        const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), Area);
        QCOMPARE(copied, w.box(qPrintable(box))->image());
    }

    // A right press on the source box still probes, and offers the same menu.
    void right_press_on_the_source_box_probes_and_offers_the_menu()
    {
        Window w;
        w.separate();
        QApplication::clipboard()->clear();
        QVERIFY(w.pressForMenu(w.box("Picture2"), QPoint(50, 40), QStringLiteral("Copy")));
        const QImage source = w.box("Picture2")->image();
        QCOMPARE(w.label("Label1")->text(), QString::number(qRed(source.pixel(50, 40))));
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), source);
    }

    void save_as_data()
    {
        QTest::addColumn<QString>("name");       // in a folder of its own, or a whole path
        QTest::addColumn<QString>("written");    // the one file the folder holds after, empty when refused
        QTest::addColumn<QByteArray>("format");  // as the file's content says
        QTest::newRow("PNG") << "red.png" << "red.png" << QByteArray("png");
        QTest::newRow("no ending: PNG") << "plain" << "plain.png" << QByteArray("png");
        QTest::newRow("JPEG by its name") << "red.JPG" << "red.JPG" << QByteArray("jpeg");
        QTest::newRow("BMP by its name") << "red.bmp" << "red.bmp" << QByteArray("bmp");
        QTest::newRow("an ending it cannot write") << "red.gif" << QString() << QByteArray();
        QTest::newRow("a read-only folder") << readOnlyFolder(m_files) + "/red.png" << QString() << QByteArray();
    }

    // Ctrl+S on a focused box, through the save dialog: the file holds the
    // box's pixels, exactly unless it is a JPEG, and no temporary file stays.
    void save_as()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        const QString path = QDir::isAbsolutePath(name) ? name : folder.filePath(name);

        Window w;
        fillWindow(w);
        const Window::State before = w.state();
        ModalAnswer<QFileDialog> dialog([&](QFileDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            QMetaObject::invokeMethod(d, "accept");
        });
        w.box("Picture3")->setFocus();
        const Window::Message message
            = w.answering([&] { QTest::keyClick(w.box("Picture3"), Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(dialog.answered());
        QVERIFY(w.state() == before);
        if (written.isEmpty()) {
            QVERIFY2(message.shown, "no message box");
            QCOMPARE(message.icon, QMessageBox::Warning);
            QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
            QVERIFY(!QFile::exists(path));
            QVERIFY(QDir(folder.path()).isEmpty());
            return;
        }
        QVERIFY2(!message.shown, qPrintable(message.text));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QImageReader reader(folder.filePath(written));
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
        const QImage shown = w.box("Picture3")->image();
        QCOMPARE(saved.size(), Area);
        if (format != "jpeg") {
            QCOMPARE(saved, shown);
        } else {
            // The red box is flat red where the picture was dark: JPEG keeps that within a few levels.
            const QRgb a = saved.pixel(90, 70), b = shown.pixel(90, 70);
            QVERIFY(qAbs(qRed(a) - qRed(b)) <= 8 && qGreen(a) <= 8 && qBlue(a) <= 8);
        }
    }

    // Ctrl+Q ends the event loop as 終了 does; Ctrl+O is image input.
    void ctrl_q_quits()
    {
        Window w;
        QTimer::singleShot(0, &w.form, [&] { QTest::keyClick(&w.form, Qt::Key_Q, Qt::ControlModifier); });
        QTimer::singleShot(5000, &w.form, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
    }

    void ctrl_o_is_image_input()
    {
        Window w;
        fillWindow(w);
        const QString path = m_files.write(QStringLiteral("keyed.png"), encode(Wide, "png"));
        ModalAnswer<QFileDialog> dialog([&](QFileDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            d->QDialog::accept();
        });
        QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(dialog.answered());
        w.settle();
        QCOMPARE(w.box("Picture2")->image(), shownOverWhite(Wide));
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
