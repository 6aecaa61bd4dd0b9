#pragma once

class QPoint;
class QWidget;

// The context menu of a picture box: Copy and Save As…, with the keys that
// do the same on a focused box shown beside them. Made when it opens.
class PictureMenu
{
public:
    enum Choice { Nothing, Copy, SaveAs };

    // Opens the menu at a point of the screen and waits for a choice.
    static Choice exec(QWidget *box, const QPoint &at);
};
