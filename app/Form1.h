#pragma once

#include "ChannelPlanes.h"

#include <QKeyCombination>
#include <QWidget>

#include <initializer_list>
#include <memory>

class CommandButton;
class PictureBox;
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

    // Image input of a file named on the command line.
    void inputFile(const QString &path);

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
    // Every picture box's; box is the one that asked.
    void Picture_ContextMenu(PictureBox &box, QPoint at);
    void Form1_KeyDown(QKeyCombination key);
    void Form1_DragDrop(const TransferredPicture &data);

    // Image input, the one way that every way in takes: the file dialog, the
    // command line, a drop and the clipboard.
    void inputTransferred(const TransferredPicture &data);
    void showInput(const QImage &picture);
    void copyPicture(const PictureBox &box);
    void savePicture(const PictureBox &box);

    void showHelpTip(const CommandButton &button, const QString &text, float x, float y);
    void reportComplete(std::initializer_list<PictureBox *> painted);

    std::unique_ptr<Ui::Form1> ui;
    colour::ChannelPlanes m_planes;
};
