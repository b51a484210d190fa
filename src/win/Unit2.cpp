// Placeholder until the dialog itself replaces this file: the main window's "変換設定" opens
// nothing yet and the settings stay as they are.
#include "Unit2.h"

namespace tintora {

TForm2::TForm2(TForm1Model& model, TWinPrompts& prompts) : model_(model), prompts_(prompts) {}

bool TForm2::ShowModal(HWND, const std::filesystem::path&) {
    (void)model_;
    (void)prompts_;
    return false;
}

} // namespace tintora
