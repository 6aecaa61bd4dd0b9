#pragma once

#include <QString>

class QWidget;

// The platform's standard save-file dialog, as the open-file dialog is shown:
// with its defaults, and a name with no ending saved as PNG.
class SaveFileDialog
{
public:
    explicit SaveFileDialog(QWidget *parent) : m_parent(parent) {}

    // Shows the dialog modally; false when the user cancelled.
    bool ShowSave();
    // The chosen file's full path.
    QString filename() const { return m_filename; }

private:
    QWidget *m_parent;
    QString m_filename;
};
