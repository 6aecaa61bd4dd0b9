#pragma once

#include "CaptionLabel.h"
#include "CommandButton.h"
#include "Form1.h"
#include "ModalAnswer.h"
#include "PictureBox.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

// The program's window, shown and active as at start, driven as a person
// would: buttons clicked, the file dialog typed into, message boxes answered.
class FormWindow
{
public:
    // A message box that a click raised, as the user saw it.
    struct Message
    {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
    };

    Form1 form;

    FormWindow()
    {
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("window did not become active");
    }

    template<typename W = QWidget>
    W *get(const char *name) { return form.findChild<W *>(QString::fromLatin1(name)); }
    PictureBox *box(const char *name) { return get<PictureBox>(name); }
    CaptionLabel *label(const char *name) { return get<CaptionLabel>(name); }

    // Clicks a button in its lower-right quarter, clear of the help tip, and
    // answers the message box it raises.
    Message click(const char *button)
    {
        ModalAnswer<QMessageBox> answer = answerMessage();
        auto *b = get<QPushButton>(button);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() * 3 / 4, b->height() * 3 / 4));
        return m_message;
    }

    // Clicks at a point of a child widget through the window, as the window
    // system delivers a click, so the widget gets the window position too.
    void clickAt(QWidget *widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(form.windowHandle(), button, modifiers, widget->mapTo(&form, at));
    }

    void separate() { QCOMPARE(click("Command1").text, QStringLiteral("Complete !")); }
    void compose() { QCOMPARE(click("Command5").text, QStringLiteral("Complete !")); }

    // Types path into the image-input dialog, or cancels it when path is
    // empty, and answers the message box that follows, if any. The dialog's
    // own accept() would refuse a path that is gone or a folder, but a file
    // can vanish between the dialog and the load: accepting as a plain dialog
    // (a qualified, non-virtual call) lets such paths through to the loader.
    Message inputImage(const QString &path)
    {
        bool picked = false;
        ModalAnswer<QFileDialog> dialog([&](QFileDialog *d) {
            if (path.isEmpty()) {
                picked = true;
                d->reject();
                return;
            }
            // selectFile() can be lost while the dialog is still listing the
            // folder; typing the path is what a person does.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            picked = d->selectedFiles() == QStringList{path};
            d->QDialog::accept();
        });
        ModalAnswer<QMessageBox> answer = answerMessage();
        get<QPushButton>("Command2")->click();
        if (!picked)
            qWarning("the file dialog did not appear or did not take the path");
        return m_message;
    }

private:
    ModalAnswer<QMessageBox> answerMessage()
    {
        m_message = {};
        return ModalAnswer<QMessageBox>([this](QMessageBox *box) {
            m_message = {true, box->icon(), box->windowTitle(), box->text()};
            box->button(QMessageBox::Ok)->click();
        });
    }

    Message m_message;
};
