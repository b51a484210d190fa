/*
 * Hands a local path, as a file URL, to the desktop's opener.
 */
#include "AssociatedProgram.h"

#include <QDesktopServices>
#include <QUrl>

namespace tintora {

void OpenWithAssociatedProgram(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tintora
