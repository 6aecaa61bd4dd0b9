#include "OpenFileDialog.h"

#include <QFileDialog>

bool OpenFileDialog::ShowOpen()
{
    const QString chosen = QFileDialog::getOpenFileName(m_parent);
    if (chosen.isEmpty())
        return false;
    m_filename = chosen;
    return true;
}
