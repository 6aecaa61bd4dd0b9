// The window on a desktop in each language: the texts the program adds speak
// that language, and the window's own texts (captions, help tips, "Complete
// !") stay as the window defines them.
#include "ApplicationSetup.h"
#include "CommandButton.h"
#include "FormWindow.h"
#include "TextBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using Window = FormWindow;

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void texts_data()
    {
        QTest::addColumn<QString>("translation"); // a .qm file, or none
        QTest::addColumn<QString>("where"); // the source box's part, at the start
        QTest::addColumn<QString>("keys"); // the tooltip's first line of keys
        QTest::addColumn<QString>("refused"); // a refusal's start, before the file's name
        QTest::addColumn<QString>("copy"); // the picture menu's first item

        QTest::newRow("Japanese") << QStringLiteral(RGBSEP_TRANSLATIONS "/rgb-separation_ja.qm")
                                  << QStringLiteral("1:1、186 × 167 のうち x 0～180、y 0～148")
                                  << QStringLiteral("ホイール、Shift+ホイール、矢印キー: 移動") << QStringLiteral("「")
                                  << QStringLiteral("コピー(&C)");
        QTest::newRow("English, the source language")
            << QString() << QStringLiteral("1:1, x 0–180, y 0–148 of 186 × 167")
            << QStringLiteral("Wheel, Shift+wheel or arrow keys: move") << QStringLiteral("Cannot open “")
            << QStringLiteral("&Copy");
    }

    void texts()
    {
        QFETCH(QString, translation);
        QFETCH(QString, where);
        QFETCH(QString, keys);
        QFETCH(QString, refused);
        QFETCH(QString, copy);
        QTranslator translator;
        if (!translation.isEmpty()) {
            QVERIFY2(translator.load(translation), qPrintable(translation));
            QCoreApplication::installTranslator(&translator);
        }

        Window w;
        PictureBox *source = w.box("Picture2");
        QVERIFY2(source->toolTip().startsWith(where + QLatin1Char('\n') + keys), qPrintable(source->toolTip()));
        QVERIFY2(source->accessibleDescription().startsWith(where), qPrintable(source->accessibleDescription()));
        QCOMPARE(QCoreApplication::translate("PictureMenu", "&Copy"), copy);

        // The window's own texts, in every language.
        QCOMPARE(w.get<CommandButton>("Command1")->text(), QStringLiteral("三色分解"));
        QCOMPARE(w.get<CommandButton>("Command2")->text(), QStringLiteral("画像入力"));
        QCOMPARE(w.label("Label4")->text(), QStringLiteral("反転画像"));
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));
        auto *tip = w.get<TextBox>("Text1");
        emit w.get<CommandButton>("Command1")->MouseMove(Qt::NoButton, Qt::NoModifier, 6, 6);
        QCOMPARE(tip->toPlainText(), QStringLiteral("R,G,B,and Reverse Pictures are drawn"));
        w.separate(); // "Complete !" as the window says it

        QTemporaryDir dir;
        const QString notes = dir.filePath(QStringLiteral("notes.png"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture\n") > 0);
        file.close();
        const Window::Message message = w.inputImage(notes);
        QVERIFY2(message.text.startsWith(refused + notes), qPrintable(message.text));

        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
