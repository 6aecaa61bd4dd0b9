#pragma once

class QString;
class QWidget;

// Modal message boxes with one OK button and the application's title as caption.
namespace MessageBox {

// A report with no icon.
void show(QWidget *parent, const QString &text);

// A problem the user should know of, with a warning icon.
void warn(QWidget *parent, const QString &text);

} // namespace MessageBox
