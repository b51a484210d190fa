#pragma once

#include <QFont>
#include <QIcon>

namespace tintora {

// Tahoma at 13 pixels where it is installed, else a sans-serif that has Japanese glyphs;
// pixels, so the captions keep the sizes of the layout whatever the screen's text size.
QFont UiFont();

// Our icon: a sheet with the eight pen colours, drawn at run time.
QIcon TintoraIcon();

} // namespace tintora
