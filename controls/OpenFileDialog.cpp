#include "OpenFileDialog.h"

#include <QFileDialog>

// One dialog serves the window for its whole life. A dialog built afresh for
// every input brings new icons for its buttons and file list, and Qt's pixmap
// cache keys each icon's scaled copies by that icon's own pixmap: every input
// left about 19 KB of copies nothing would ask for again, until the cache's
// 10 MB limit. Kept, the dialog shows the same icons from the cache each time.
bool OpenFileDialog::ShowOpen()
{
    auto *dialog = m_parent->findChild<QFileDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new QFileDialog(m_parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        // The list still selects the last file chosen, and a selection there
        // outranks a name typed into the field; naming the file instead
        // leaves the field to the user.
        dialog->selectFile(dialog->selectedFiles().value(0));
    }
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog->selectedFiles().value(0);
    if (chosen.isEmpty())
        return false;
    m_filename = chosen;
    return true;
}
