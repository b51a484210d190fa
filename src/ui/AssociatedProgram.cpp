/*
 * Hands a local path to the desktop as a file URL, so a '#' in a name stays part of the path.
 */
#include "AssociatedProgram.h"

#include <QDesktopServices>
#include <QUrl>

namespace tintora {

bool OpenWithAssociatedProgram(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tintora
