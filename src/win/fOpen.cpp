/*
 * Has the shell open the given string, in a normal window.
 */
#include "fOpen.h"

#include "WinControls.h"

#include <shellapi.h>

namespace tintora {

void TMisc::Open(const std::u16string& sCommand) {
    ShellExecuteW(nullptr, L"OPEN", W(sCommand), L"", L"", SW_SHOWNORMAL);
}

} // namespace tintora
