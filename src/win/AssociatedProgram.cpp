/*
 * Hands a path to the shell's open verb, without an owner window.
 */
#include "AssociatedProgram.h"

#include "WinControls.h"

#include <shellapi.h>

namespace tintora {

void OpenWithAssociatedProgram(const std::u16string& path) {
    ShellExecuteW(nullptr, L"OPEN", W(path), L"", L"", SW_SHOWNORMAL);
}

} // namespace tintora
