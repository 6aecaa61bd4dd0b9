#include "SaveFileDialog.h"

#include <QFileDialog>
#include <QPixmapCache>

bool SaveFileDialog::ShowSave()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen)
        m_filename = dialog.selectedFiles().constFirst();
    // As after the open-file dialog: its icons' scaled copies would stay in
    // Qt's pixmap cache with nothing to ask for them again.
    QPixmapCache::clear();
    return chosen;
}
