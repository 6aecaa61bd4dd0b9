#pragma once

#include "BusyCursor.h"
#include "ChannelPlanes.h"

#include <QKeyCombination>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>

class CommandButton;
class PictureBox;
class ShownPicture;
struct TransferredPicture;

namespace Ui {
class Form1;
}

// The program's one window: the controls of its stored definition, the
// channel planes, and the handlers that the routing table connects.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    const colour::ChannelPlanes &planes() const { return m_planes; }

    // Image input of a file, as every way in that names a file takes it: the
    // file dialog, the command line, a dropped or pasted file. The picture
    // arrives once the worker has read its corner; a file it cannot show is
    // refused then with a message naming it, and nothing changes.
    void inputFile(const QString &path);
    // A picture is opening or a part of it is being read.
    bool busy() const;

private:
    void route();

    void Command1_Click();
    void Command1_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);
    void Command2_Click();
    void Command2_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);
    void Command4_Click();
    void Command5_Click();
    void HScroll1_Change();
    void HScroll2_Change();
    void HScroll3_Change();
    void Picture2_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void Picture2_MouseWheel(int dx, int dy);
    void Picture2_ZoomWheel(int steps, QPoint at);
    void Picture2_KeyDown(QKeyCombination key);
    // Every picture box's; box is the one that asked.
    void Picture_ContextMenu(PictureBox &box, QPoint at);
    void Form1_KeyDown(QKeyCombination key);
    void Form1_DragDrop(const TransferredPicture &data);

    // A drop or the clipboard: a file goes through inputFile, picture data is
    // shown as given, anything else refused with the same kind of message.
    void inputTransferred(const TransferredPicture &data);
    // What every image input and every move of the shown part ends in once
    // it has the pixels to show.
    void showInput(const QImage &picture);
    // Shows the part of the picture whose top-left is topLeft, as near as the
    // picture's edges allow. A file that can no longer be read is refused
    // with a message, and nothing changes.
    void moveShownPart(QPoint topLeft);
    void showBusy(bool busy);
    void describeShownPart();
    void copyPicture(const PictureBox &box);
    void savePicture(const PictureBox &box);

    void showHelpTip(const CommandButton &button, const QString &text, float x, float y);
    void reportComplete(std::initializer_list<PictureBox *> painted);

    std::unique_ptr<Ui::Form1> ui;
    colour::ChannelPlanes m_planes;
    // Made once the source box has its size.
    std::unique_ptr<ShownPicture> m_shown;
    std::optional<BusyCursor> m_busy;
    // What the stored definition says of the source box, which the shown
    // part's place is put before.
    QString m_picture2About;
};
