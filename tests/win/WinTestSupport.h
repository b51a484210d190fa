#pragma once

// Driving a window of the program with window messages in the test's own process: prompts that
// answer at once and record what they were asked, the message pump, and the controls' texts.

#include <gtest/gtest.h>

#include "WinPrompts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BatchReport.h"
#include "PrintBatch.h"

namespace tintora::test {

// The sample drawings' folder of JWW files.
inline std::filesystem::path SampleJww() {
    return std::filesystem::path(TINTORA_SAMPLES_DIR) / "jww";
}

// Records every prompt; the choosers answer what the test put in.
struct TRecordingPrompts final : TWinPrompts {
    int beeps = 0;
    std::vector<std::u16string> messages;
    std::vector<UINT> icons;
    std::vector<std::u16string> opened;
    std::vector<TBatchSummary> results;
    std::optional<std::u16string> folderAnswer;
    std::u16string folderTitle, folderStart;
    std::optional<std::u16string> fileAnswer;
    std::vector<TFileOpenRequest> fileRequests;
    std::optional<std::int32_t> colorAnswer;
    std::vector<std::int32_t> colorPresets;
    // The system's own colour picker instead of colorAnswer, for tests that press its keys.
    bool realColorPicker = false;

    void Beep() override { ++beeps; }
    void MessageShow(HWND, const std::u16string& text, UINT icon) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    std::optional<std::u16string> FolderChoose(HWND, const std::u16string& title,
                                               const std::u16string& start) override {
        folderTitle = title;
        folderStart = start;
        return folderAnswer;
    }
    std::optional<std::u16string> FileChoose(HWND, const TFileOpenRequest& request) override {
        fileRequests.push_back(request);
        return fileAnswer;
    }
    std::optional<std::int32_t> ColorChoose(HWND owner, std::int32_t colour) override {
        colorPresets.push_back(colour);
        return realColorPicker ? TWinPrompts::ColorChoose(owner, colour) : colorAnswer;
    }
    // Whether a program is associated with the files opened.
    bool openAnswer = true;
    bool FileOpen(const std::u16string& path) override {
        opened.push_back(path);
        return openAnswer;
    }
    // The questions asked, each answered with askAnswer.
    std::vector<std::u16string> questions;
    bool askAnswer = true;
    bool Ask(HWND, const std::u16string& question) override {
        questions.push_back(question);
        return askAnswer;
    }
    void BatchResultShow(HWND, const TBatchSummary& summary) override { results.push_back(summary); }
    // The print dialog's answer: a job the test makes, or nothing as a cancel.
    std::shared_ptr<TPrintTarget> printAnswer;
    int printDialogs = 0;
    // The system's own print dialog instead of printAnswer, for tests that press its buttons.
    bool realPrintDialog = false;
    std::shared_ptr<TPrintTarget> PrintTargetChoose(HWND owner) override {
        ++printDialogs;
        return realPrintDialog ? TWinPrompts::PrintTargetChoose(owner) : printAnswer;
    }
};

// Dispatches the thread's messages until done() holds or the time is up; done() at the end.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Dispatches what is waiting and what comes within the time given.
void PumpFor(std::chrono::milliseconds time);

// The full Windows path of a file or folder (a drive letter under Wine as well).
std::u16string WinPath(const std::filesystem::path& path);

// Text of a control, of a list view's cell, the number of a list view's rows.
std::u16string ControlText(HWND control);
std::u16string ListCell(HWND list, int row, int column);
int ListCount(HWND list);
std::vector<int> ListSelectedRows(HWND list);
// Selects exactly these rows, as the user's clicks would.
void ListSelect(HWND list, const std::vector<int>& rows);

// A click on a button, on a header; a double-click in a list; a choice in a drop-down list.
void ButtonClick(HWND button);
void HeaderClick(HWND list, int column);
void ListDoubleClick(HWND list);
void ComboChoose(HWND combo, int index);

std::string U8(const std::u16string& text);

// A key pressed and let go on the real keyboard: through the system's input queue to the
// window that has the focus, as the user's key goes. A key held a little longer sends more key
// downs (the keyboard's repeat) before it is let go.
void KeyPress(WORD key, int repeats = 0);
// A click of the real mouse's left button in the middle of a window, through the input queue.
void MouseClick(HWND window);
// The visible dialog box (a system dialog such as the colour picker) that owner owns, if any.
HWND OwnedDialog(HWND owner);

} // namespace tintora::test
