/*
 * Runs the system's modal dialogs and turns each outcome into a plain value, so callers never
 * handle a dialog's own structures. A cancelled chooser and one that fails both come back as an
 * empty optional or a null pointer. The methods keep no state in the object; the colour picker's
 * custom colours are the one thing that outlasts a call. The folder chooser is a COM object, so
 * COM must already be initialised on the calling thread.
 */
#include "WinPrompts.h"

// PrintDlgEx is declared only after the COM headers.
#include <objbase.h>

#include <commdlg.h>
#include <shobjidl.h>

#include <array>

#include "BatchResultWindow.h"
#include "AssociatedProgram.h"
#include "WinPrintTarget.h"

namespace tintora {

std::shared_ptr<TPrintTarget> TWinPrompts::PrintTargetChoose(HWND owner) {
    // The printer, the copies and the printer's own properties, once.
    PRINTDLGEXW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // Copies go into the DEVMODE, so the printer makes them; pages are whole drawings.
    dialog.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_USEDEVMODECOPIESANDCOLLATE;
    dialog.nCopies = 1;
    dialog.nStartPage = START_PAGE_GENERAL;
    std::shared_ptr<TPrintTarget> target;
    // S_OK alone does not mean print: the dialog also returns it when the user cancels or only
    // applies settings, so the action is checked too.
    if (PrintDlgExW(&dialog) == S_OK && dialog.dwResultAction == PD_RESULT_PRINT)
        target = std::make_shared<TWinPrintTarget>(dialog.hDevMode, dialog.hDevNames);
    // The dialog leaves these to the caller even when cancelled. Freeing them here is possible
    // because the target's constructor has already copied the DEVMODE and the printer's name.
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    if (dialog.hDC) DeleteDC(dialog.hDC);
    return target;
}

void TWinPrompts::Beep() {
    // One system beep for every window of the program, as the settings dialog gives it.
    MessageBeep(0xFFFF);
}

void TWinPrompts::MessageShow(HWND owner, const std::u16string& text, UINT icon) {
    MessageBoxW(owner, W(text), L"Tintora", MB_OK | icon);
}

std::optional<std::u16string> TWinPrompts::FolderChoose(HWND owner, const std::u16string& title,
                                                        const std::u16string& start) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return std::nullopt;
    std::optional<std::u16string> chosen;
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options, not put in their place. FOS_FORCEFILESYSTEM keeps out
    // virtual folders, which have no path for SIGDN_FILESYSPATH to return.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(W(title));
    IShellItem* folder = nullptr;
    const DWORD attributes = start.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(W(start));
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would accept a
    // missing folder.
    const bool startThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (startThere && SUCCEEDED(SHCreateItemFromParsingName(W(start), nullptr, IID_PPV_ARGS(&folder)))) {
        dialog->SetFolder(folder);
        folder->Release();
    }
    IShellItem* result = nullptr;
    // Cancelling makes Show return a failure code, which leaves chosen empty.
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = U(path);
            CoTaskMemFree(path);
        }
        result->Release();
    }
    dialog->Release();
    return chosen;
}

std::optional<std::u16string> TWinPrompts::FileChoose(HWND owner, const TFileOpenRequest& request) {
    // Zeroed because the dialog reads this buffer first, as the file name to propose.
    std::array<wchar_t, 32768> file{};
    // The filter ends in one more zero than its last pair.
    const std::u16string filter = request.Filter + u'\0';
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrTitle = request.Title.empty() ? nullptr : W(request.Title);
    ofn.lpstrFilter = W(filter);
    ofn.lpstrDefExt = request.DefaultExt.empty() ? nullptr : W(request.DefaultExt);
    ofn.lpstrFile = file.data();
    // Counted in characters, not bytes: 32768.
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = request.Start.empty() ? nullptr : W(request.Start);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return U(file.data());
}

std::optional<std::int32_t> TWinPrompts::ColorChoose(HWND owner, std::int32_t colour) {
    // Static, so the custom colours a user mixes are offered again until the program ends.
    static std::array<COLORREF, 16> custom{};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = static_cast<COLORREF>(colour);
    cc.lpCustColors = custom.data();
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&cc)) return std::nullopt;
    // Keeps the three colour bytes: pure red comes back as 0x0000FF, 255.
    return static_cast<std::int32_t>(cc.rgbResult & 0xFFFFFF);
}

bool TWinPrompts::FileOpen(const std::u16string& path) {
    return OpenWithAssociatedProgram(path);
}

bool TWinPrompts::Ask(HWND owner, const std::u16string& question) {
    return MessageBoxW(owner, W(question), L"Tintora", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TWinPrompts::BatchResultShow(HWND owner, const TBatchSummary& summary) {
    TBatchResultWindow result(summary);
    result.ShowModal(owner);
}

TWinPrompts& DefaultWinPrompts() {
    static TWinPrompts prompts;
    return prompts;
}

} // namespace tintora
