// Times the window's handlers in process, as a person would drive them, and
// prints medians:
//   separate RUNS          click on 三色分解 until "Complete !" is asked for (the
//                          message box is created), and until it is shown
//   compose RUNS R G B     set the scroll bars, click on 合成, likewise
//   input FILE RUNS        the file chosen in image input until the box shows it,
//                          and the peak memory growth over that span
//   soak RUNS MS FILE...   RUNS image inputs in a row, after as many to warm
//                          up, taking the files in turn ("-" cancels the
//                          dialog) with the dialog open MS ms each time: the
//                          growth of resident memory and of the heap in use
//                          per 100 inputs
// Modal boxes are answered by the benchmark the moment they are shown.
#include "ApplicationSetup.h"
#include "Form1.h"
#include "Stats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <functional>

namespace {

class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    QElapsedTimer clock;
    qint64 askedAt = -1;  // the program asks the toolkit for a dialog
    qint64 messageAt = -1;  // the message box is shown
    QString messageText;
    qint64 choiceAt = -1;
    qint64 shownAt = -1;
    QString fileToChoose;
    QWidget *pictureToWatch = nullptr;
    long rssAtChoice = 0;
    bool answerFileDialogs = true;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Sent from the dialog's constructor, before the toolkit builds it.
        if (event->type() == QEvent::ChildAdded && askedAt < 0) {
            auto *added = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
            if (added && added->windowType() == Qt::Dialog)
                askedAt = clock.nsecsElapsed();
        }
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(receiver)) {
                messageAt = clock.nsecsElapsed();
                messageText = box->text();
                QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
            } else if (auto *dialog = qobject_cast<QFileDialog *>(receiver); dialog && answerFileDialogs) {
                const QString file = fileToChoose;
                QMetaObject::invokeMethod(dialog, [this, dialog, file] {
                    dialog->selectFile(file);
                    rssAtChoice = bench::statusKiB("VmRSS");
                    bench::resetPeak();
                    choiceAt = clock.nsecsElapsed();
                    static_cast<QDialog *>(dialog)->accept();  // public there, and virtual
                }, Qt::QueuedConnection);
            }
        }
        const bool result = QApplication::notify(receiver, event);
        // Timed once the paint has finished, not when it is asked for.
        if (event->type() == QEvent::Paint && receiver == pictureToWatch && choiceAt >= 0 && shownAt < 0)
            shownAt = clock.nsecsElapsed();
        return result;
    }
};

// Lets pending paints finish and the frame clock age, as between two clicks.
void settle(int ms = 60)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename T>
T *child(Form1 &form, const char *name)
{
    T *found = form.findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no %s in the window\n", name);
        std::exit(1);
    }
    return found;
}

struct ClickTimes
{
    double asked;
    double shown;
};

ClickTimes timeClick(BenchApplication &app, QPushButton *button)
{
    app.askedAt = app.messageAt = -1;
    const qint64 start = app.clock.nsecsElapsed();
    button->click();
    if (app.askedAt < 0 || app.messageAt < 0 || app.messageText != QLatin1String("Complete !")) {
        std::fprintf(stderr, "expected \"Complete !\", got \"%s\"\n", qPrintable(app.messageText));
        std::exit(1);
    }
    return {(app.askedAt - start) / 1e6, (app.messageAt - start) / 1e6};
}

// The heap in use, in KiB: unlike the resident size it neither hides growth
// into memory the allocator already holds nor counts memory it keeps back.
long heapKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

void press(QWidget *target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// Answers the file dialog as a person does: it stays open long enough to list
// its folder, then the file's path is typed and Return pressed, or Escape.
class FileDialogAnswer : public QObject
{
public:
    FileDialogAnswer(QString file, int dwellMs) : m_file(std::move(file)), m_dwellMs(dwellMs)
    {
        startTimer(5);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || m_done)
            return;
        if (!m_open.isValid())
            m_open.start();
        if (m_open.elapsed() < m_dwellMs)
            return;
        m_done = true;
        if (m_file == QLatin1String("-")) {
            press(dialog, Qt::Key_Escape);
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(m_file);
        press(name, Qt::Key_Return);
    }

private:
    QString m_file;
    int m_dwellMs;
    QElapsedTimer m_open;
    bool m_done = false;
};

void imageInput(QPushButton *button, const QString &file, int dwellMs)
{
    FileDialogAnswer answer(file, dwellMs);
    button->click();
    settle(5);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchApplication app(argc, argv);
    setUpApplication();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s separate RUNS | compose RUNS R G B | input FILE RUNS | soak RUNS MS FILE...\n",
                     argv[0]);
        return 2;
    }
    app.clock.start();
    Form1 form;
    form.show();
    settle(300);

    const QString mode = args.at(1);
    std::vector<double> times, growths;
    if (mode == QLatin1String("separate") || mode == QLatin1String("compose")) {
        const int runs = args.at(2).toInt();
        auto *separateButton = child<QPushButton>(form, "Command1");
        if (mode == QLatin1String("compose")) {
            const char *bars[] = {"HScroll1", "HScroll2", "HScroll3"};
            for (int i = 0; i < 3; ++i)
                child<QScrollBar>(form, bars[i])->setValue(args.value(3 + i).toInt());
            timeClick(app, separateButton);  // the composition reads the planes this fills
            settle();
        }
        auto *button = mode == QLatin1String("compose") ? child<QPushButton>(form, "Command5") : separateButton;
        std::vector<double> shown;
        for (int i = 0; i < runs; ++i) {
            const ClickTimes t = timeClick(app, button);
            times.push_back(t.asked);
            shown.push_back(t.shown);
            settle();
        }
        std::printf("%s_ms %.3f\n%s_shown_ms %.3f\n", qPrintable(mode), bench::median(times), qPrintable(mode),
                    bench::median(shown));
    } else if (mode == QLatin1String("input")) {
        app.fileToChoose = args.at(2);
        const int runs = args.value(3).toInt();
        auto *button = child<QPushButton>(form, "Command2");
        app.pictureToWatch = child<QWidget>(form, "Picture2");
        for (int i = 0; i < runs; ++i) {
            app.choiceAt = app.shownAt = -1;
            app.askedAt = app.messageAt = -1;
            button->click();
            if (app.messageAt >= 0) {
                std::fprintf(stderr, "the picture was refused: %s\n", qPrintable(app.messageText));
                return 1;
            }
            QElapsedTimer wait;
            wait.start();
            while (app.shownAt < 0 && wait.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (app.choiceAt < 0 || app.shownAt < 0) {
                std::fprintf(stderr, "the chosen picture was never shown\n");
                return 1;
            }
            times.push_back((app.shownAt - app.choiceAt) / 1e6);
            growths.push_back(double(bench::statusKiB("VmHWM") - app.rssAtChoice));
            settle();
        }
        std::printf("input_ms %.3f\ninput_growth_kib %.0f\n", bench::median(times), bench::median(growths));
    } else if (mode == QLatin1String("soak")) {
        app.answerFileDialogs = false;
        const int runs = args.at(2).toInt();
        const int dwellMs = args.value(3).toInt();
        const QStringList files = args.mid(4);
        auto *button = child<QPushButton>(form, "Command2");
        for (int i = 0; i < runs; ++i)
            imageInput(button, files.at(i % files.size()), dwellMs);
        const long rssBefore = bench::statusKiB("VmRSS"), heapBefore = heapKiB();
        for (int i = 0; i < runs; ++i)
            imageInput(button, files.at(i % files.size()), dwellMs);
        const long rssAfter = bench::statusKiB("VmRSS"), heapAfter = heapKiB();
        std::printf("soak_rss_kib_per_100 %.1f\nsoak_heap_kib_per_100 %.1f\nsoak_rss_kib %ld\n",
                    (rssAfter - rssBefore) * 100.0 / runs, (heapAfter - heapBefore) * 100.0 / runs, rssAfter);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    return 0;
}
