// Times the window's handlers in process, as a person would drive them, and
// prints medians:
//   separate RUNS          click on 三色分解 until "Complete !" is asked for (the
//                          message box is created), and until it is shown
//   compose RUNS R G B     set the scroll bars, click on 合成, likewise
//   input FILE RUNS        the file chosen in image input until the box shows it,
//                          and the peak memory growth over that span
// Modal boxes are answered by the benchmark the moment they are shown.
#include "ApplicationSetup.h"
#include "Form1.h"
#include "Stats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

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
            } else if (auto *dialog = qobject_cast<QFileDialog *>(receiver)) {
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

} // namespace

int main(int argc, char *argv[])
{
    BenchApplication app(argc, argv);
    setUpApplication();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s separate RUNS | compose RUNS R G B | input FILE RUNS\n", argv[0]);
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
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    return 0;
}
