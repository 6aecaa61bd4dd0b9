#pragma once

#include "CaptionLabel.h"
#include "CommandButton.h"
#include "Form1.h"
#include "ModalAnswer.h"
#include "PictureBox.h"
#include "TextBox.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>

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

    // Everything on screen and in memory that image input may change.
    struct State
    {
        QList<QImage> boxes;
        QStringList labels;
        QList<QRect> labelGeometry;
        QList<int> planes;

        bool operator==(const State &) const = default;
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
            QTest::qFail("the file dialog did not appear or did not take the path", __FILE__, __LINE__);
        settle();
        return m_message;
    }

    State state()
    {
        State s;
        for (const char *name : {"Picture1", "Picture2", "Picture3", "Picture4", "Picture5", "Picture6"})
            s.boxes.append(box(name)->image());
        for (const char *name : {"Label1", "Label2", "Label3"}) {
            s.labels.append(label(name)->text());
            s.labelGeometry.append(label(name)->geometry());
        }
        const colour::ChannelPlanes &p = form.planes();
        for (const colour::ChannelPlane *plane : {&p.RedPlane, &p.GreenPlane, &p.BluePlane})
            for (int y = 0; y < colour::ChannelPlane::Size; ++y)
                for (int x = 0; x < colour::ChannelPlane::Size; ++x)
                    s.planes.append(plane->isEmpty(x, y) ? -1 : plane->value(x, y));
        return s;
    }

    // A right press at a point of a widget, which opens its context menu;
    // chooses the entry so named there, or closes the menu when entry is
    // empty. False when no menu came or it had no such entry.
    bool pressForMenu(QWidget *widget, QPoint at, const QString &entry = {}, Qt::KeyboardModifiers modifiers = {})
    {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            for (QAction *action : menu->actions())
                if (!entry.isEmpty() && action->text().remove(QLatin1Char('&')) == entry) {
                    done = true;
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            done = entry.isEmpty();
            menu->close();
        });
        poll.start(5);
        clickAt(widget, at, Qt::RightButton, modifiers);
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    // Runs an action that may raise a message box, and answers the box,
    // once the picture it may have asked for is in.
    Message answering(const std::function<void()> &action)
    {
        ModalAnswer<QMessageBox> answer = answerMessage();
        action();
        settle();
        return m_message;
    }

    // Waits until the picture asked for, or its part, is in the source box or
    // refused, as a person waits for the busy pointer to go.
    void settle()
    {
        if (!QTest::qWaitFor([this] { return !form.busy(); }, 10000))
            QTest::qFail("the picture was still busy after 10 s", __FILE__, __LINE__);
    }

    // Waits for a message box that something queued will raise, and answers it.
    Message awaitMessage()
    {
        ModalAnswer<QMessageBox> answer = answerMessage();
        if (!QTest::qWaitFor([&] { return answer.answered(); }, 5000))
            QTest::qFail("no message box came", __FILE__, __LINE__);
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

// Whether a library whose path contains `library` is mapped into this process.
inline bool mapped(const QByteArray &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
