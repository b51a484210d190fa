/*
 * Turns a local path into a file URL for the desktop.
 */
#include "fOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace tintora {

void TMisc::Open(const QString& sCommand) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(sCommand));
}

} // namespace tintora
