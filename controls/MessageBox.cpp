/*
 * Shows modal one-button boxes captioned with the application's display name, with or without a
 * warning icon; each call blocks until closed.
 */
#include "MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

void ask(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

namespace MessageBox {

void show(QWidget *parent, const QString &text)
{
    ask(parent, QMessageBox::NoIcon, text);
}

void warn(QWidget *parent, const QString &text)
{
    ask(parent, QMessageBox::Warning, text);
}

} // namespace MessageBox
