#pragma once

// The settings dialog: the colour mode, the eight printer colours of pens 1 to 8 and the
// output version, over the colour settings of the main window's model.

#include "WinControls.h"

#include <filesystem>

namespace tintora {

class TForm1Model;
class TWinPrompts;

class TForm2 {
public:
    // Works on the colour settings of the window model, which only OK changes.
    TForm2(TForm1Model& model, TWinPrompts& prompts);

    // Shows the dialog over owner until it is closed; true when OK changed the settings.
    // "JWW図面ファイルから流用" starts looking in sourceFolder.
    bool ShowModal(HWND owner, const std::filesystem::path& sourceFolder);

    // Where the dialog was last, which the settings file keeps.
    int Left = 64;
    int Top = 64;

private:
    TForm1Model& model_;
    TWinPrompts& prompts_;
};

} // namespace tintora
