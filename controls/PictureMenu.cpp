/*
 * Shows a Copy and Save As menu at a screen point and returns the choice.
 */
#include "PictureMenu.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

PictureMenu::Choice PictureMenu::exec(QWidget *box, const QPoint &at)
{
    QMenu menu(box);
    QAction *copy = menu.addAction(QCoreApplication::translate("PictureMenu", "&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction *save = menu.addAction(QCoreApplication::translate("PictureMenu", "&Save As\u2026"));
    save->setShortcut(QKeySequence::Save);
    // Blocks until the menu closes; a dismissal gives null, which matches neither action and
    // yields Nothing.
    const QAction *chosen = menu.exec(at);
    if (chosen == copy)
        return Copy;
    if (chosen == save)
        return SaveAs;
    return Nothing;
}
