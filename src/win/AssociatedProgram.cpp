/*
 * Hands a path to the shell's OPEN verb and returns false for two results: no association, or an
 * incomplete one.
 */
#include "AssociatedProgram.h"

#include "WinControls.h"

#include <shellapi.h>

#include <cstdint>

namespace tintora {

bool OpenWithAssociatedProgram(const std::u16string& path) {
    const auto result =
        static_cast<INT_PTR>(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, L"OPEN", W(path), L"", L"", SW_SHOWNORMAL)));
    return result != SE_ERR_NOASSOC && result != SE_ERR_ASSOCINCOMPLETE;
}

} // namespace tintora
