#pragma once

#include <QString>

class QWidget;

// The platform's standard open-file dialog, with its defaults.
class OpenFileDialog
{
public:
    explicit OpenFileDialog(QWidget *parent) : m_parent(parent) {}

    // Shows the dialog modally; false when the user cancelled.
    bool ShowOpen();
    // The chosen file's full path.
    QString filename() const { return m_filename; }

private:
    QWidget *m_parent;
    QString m_filename;
};
