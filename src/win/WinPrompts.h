#pragma once

// Everything a handler does that waits for the user or makes a sound: message boxes, the beep,
// the folder and file choosers, the colour picker, the result list and opening a file with
// another program. Tests put a version in
// its place that answers at once, so nothing blocks.

#include "WinControls.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tintora {

struct TBatchSummary;
class TPrintTarget;

// What a file-open chooser shows.
struct TFileOpenRequest {
    std::u16string Title;
    std::u16string Filter;     // pairs of "name\0pattern\0"
    std::u16string DefaultExt; // added to a name typed without one, without the dot
    std::u16string Start;      // the folder it opens in; empty: the system's choice
};

class TWinPrompts {
public:
    virtual ~TWinPrompts() = default;
    virtual void Beep();
    // A message box with one OK button titled "Tintora"; icon is MB_ICONERROR or 0.
    virtual void MessageShow(HWND owner, const std::u16string& text, UINT icon);
    // The system's folder chooser titled title, starting in start; nothing when cancelled.
    virtual std::optional<std::u16string> FolderChoose(HWND owner, const std::u16string& title,
                                                       const std::u16string& start);
    // The system's file-open chooser for an existing file; nothing when cancelled.
    virtual std::optional<std::u16string> FileChoose(HWND owner, const TFileOpenRequest& request);
    // The system's colour picker starting at colour (0x00BBGGRR); nothing when cancelled.
    virtual std::optional<std::int32_t> ColorChoose(HWND owner, std::int32_t colour);
    // Opens a file with the program the shell associates with it; false when there is none.
    virtual bool FileOpen(const std::u16string& path);
    // A question with the buttons Yes and No, titled "Tintora"; true for Yes.
    virtual bool Ask(HWND owner, const std::u16string& question);
    // The system's print dialog, once: the printer, the copies, the printer's own properties.
    // Nothing when cancelled.
    virtual std::shared_ptr<TPrintTarget> PrintTargetChoose(HWND owner);
    // The result list of a batch in which some files were not converted, until it is closed.
    virtual void BatchResultShow(HWND owner, const TBatchSummary& summary);
};

// The real message boxes, beep and choosers.
TWinPrompts& DefaultWinPrompts();

} // namespace tintora
