#include "OpenFileDialog.h"

#include <QFileDialog>
#include <QPixmapCache>

bool OpenFileDialog::ShowOpen()
{
    const QString chosen = QFileDialog::getOpenFileName(m_parent);
    // Every dialog brings new icons, and Qt's pixmap cache files each icon's
    // scaled copies under a key made from that icon's own pixmap: each input
    // left about 19 KB that nothing would ask for again, up to the cache's
    // 10 MB limit. Emptied once the dialog is gone, the cache fills again
    // with only what the window still paints.
    QPixmapCache::clear();
    if (chosen.isEmpty())
        return false;
    m_filename = chosen;
    return true;
}
