/*
 * Drives the main window's preview pane from outside and checks both halves on screen: the drawing
 * as it prints now and as it prints after the conversion. The fixture writes a settings file and a
 * folder of drawings, opens the window over them, and lets the tests select rows in its list.
 * Previews arrive later through the message queue, so the tests pump messages until the wanted
 * file is shown. Painted colours are counted from canvas pixels. The last test stalls the reading
 * through a hook to check overtaking and closing.
 */
#include "WinTestSupport.h"

#include <commctrl.h>

#include <atomic>
#include <fstream>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "MainWindow.h"
#include "PreviewPane.h"
#include "SettingsFile.h"
#include "TempFolder.h"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a canvas shows on the screen, read back from its device context.
struct TShownPixels {
    // Counts of pixels per class; a pixel outside the three classes, such as an antialiased grey,
    // is counted nowhere.
    int dark = 0, blue = 0, white = 0;
};

// Copies the client area into a 32-bit bitmap whose memory can be read directly, then classifies
// each pixel. It reads what has been painted so far, so the canvas must have been updated before
// the call.
TShownPixels PixelsOf(HWND canvas) {
    RECT r{};
    GetClientRect(canvas, &r);
    HDC dc = GetDC(canvas);
    HDC copy = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    // A negative height makes the bitmap top-down, so rows lie in memory in screen order.
    info.bmiHeader.biHeight = -r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    TShownPixels shown;
    const auto* pixel = static_cast<const std::uint32_t*>(bits);
    for (long i = 0; i < r.right * r.bottom; ++i) {
        // A 32-bit DIB pixel is 0x00RRGGBB, the reverse of a COLORREF, so red is in the third byte
        // here.
        const int red = (pixel[i] >> 16) & 0xFF, green = (pixel[i] >> 8) & 0xFF, blue = pixel[i] & 0xFF;
        shown.dark += red < 90 && green < 90 && blue < 90 ? 1 : 0;
        // The configured pen colour 0xD07000 is R 0, G 112, B 208: it passes these limits, and its
        // blue keeps it out of the dark count.
        shown.blue += blue > 150 && red < 60 && green < 160 ? 1 : 0;
        shown.white += red > 245 && green > 245 && blue > 245 ? 1 : 0;
    }
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(canvas, dc);
    return shown;
}

// The main window wide enough for the preview, listing a folder with the site plan, which prints
// in colour, and pen 2 printed in blue after the conversion.
class WinPreviewPane : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion here leaves form null; TearDown still runs, hence its
        // check.
        if (!fs::exists(SampleJww() / "Test2.jww")) GTEST_SKIP() << "no sample drawings in " << SampleJww();
        fs::create_directories(app);
        fs::create_directories(source);
        for (const char8_t* name : {u8"敷地図.jww", u8"Test2.jww"}) fs::copy_file(SampleJww() / name, source / name);
        TSettingsData s;
        s.FormWidth = 1280;
        s.FormHeight = 640;
        s.PanelWidth = 220;
        s.preFolder = WinPath(source);
        s.Colors.PrtColorMode = 1;
        s.Colors.PrtColors[2] = 0xD07000;
        // The settings must be on disk before the window is built, because it takes its folder,
        // size and colours from them.
        ASSERT_TRUE(SettingsFileOut(app / "tintora.dat", s));
        form = std::make_unique<TMainWindow>(&prompts, app / "tintora.exe");
        ASSERT_NE(form->Create(), nullptr);
        form->Show(SW_SHOWNOACTIVATE);
        PumpFor(50ms);
    }
    void TearDown() override {
        if (form) SendMessageW(form->Handle, WM_CLOSE, 0, 0);
        form.reset();
    }
    // Returns the row whose first column equals the name, or -1 when it is not listed.
    int RowOf(const std::u16string& name) {
        for (int i = 0; i < ListCount(form->FileList); ++i)
            if (ListCell(form->FileList, i, 0) == name) return i;
        return -1;
    }
    // True once a successful preview of this very file is shown. The char8_t name is taken as
    // UTF-8 whatever the code page, which the Japanese names need.
    bool Showing(const char8_t* name) {
        const auto shown = form->Preview->Shown();
        return shown && shown->Ok && shown->File.filename() == fs::path(name);
    }

    // Declaration order matters: the paths are built from temp, and form is destroyed before the
    // prompts it points to and before the folder.
    TTempFolder temp{"tintora-win-preview"};
    fs::path app = temp.path() / "app";
    fs::path source = temp.path() / "図面";
    TRecordingPrompts prompts;
    std::unique_ptr<TMainWindow> form;
};

TEST_F(WinPreviewPane, TheSelectedDrawingShowsAsItPrintsNowAndAfterTheConversion) {
    TPreviewPane& pane = *form->Preview;
    ASSERT_TRUE(IsWindowVisible(pane.Handle));
    RECT list{}, preview{};
    // Both rectangles are in screen coordinates, so edges of different windows can be compared.
    GetWindowRect(form->FileList, &list);
    GetWindowRect(pane.Handle, &preview);
    EXPECT_GE(preview.left, list.right) << "beside the list";
    EXPECT_EQ(U8(ControlText(pane.LabelBefore)), U8(u"現在の印刷"));
    EXPECT_EQ(U8(ControlText(pane.LabelAfter)), U8(u"変換後の印刷"));

    const int site = RowOf(u"敷地図.jww");
    ASSERT_GE(site, 0);
    ListSelect(form->FileList, {site});
    ASSERT_TRUE(PumpUntil([&] { return Showing(u8"敷地図.jww"); }));
    EXPECT_EQ(U8(ControlText(pane.LabelState)), U8(u"敷地図.jww  A3"));
    // Painting is forced now, since PixelsOf would otherwise read canvases whose WM_PAINT is still
    // waiting.
    UpdateWindow(pane.CanvasBefore->Handle);
    UpdateWindow(pane.CanvasAfter->Handle);
    PumpFor(100ms);
    const TShownPixels before = PixelsOf(pane.CanvasBefore->Handle), after = PixelsOf(pane.CanvasAfter->Handle);
    EXPECT_GT(before.white, 10000) << "the sheet";
    EXPECT_GT(before.dark, 300) << "pen 2 prints black now";
    EXPECT_LT(before.blue, 30);
    EXPECT_GT(after.white, 10000);
    EXPECT_GT(after.blue, 300) << "and blue after the conversion";
    // Pen 2's lines leave the dark count when they turn blue; other pens may still print dark.
    EXPECT_LT(after.dark, before.dark);

    // The wheel zooms both halves about the cursor; a double click fits the sheet again.
    TPreviewCanvas& canvas = *pane.CanvasBefore;
    const double fitted = canvas.Scale();
    RECT r{};
    GetClientRect(canvas.Handle, &r);
    POINT at{r.right / 4, r.bottom / 4};
    // The paper point under the cursor is the centre plus the pixel offset from the middle divided
    // by the scale. Paper y grows upwards, so its offset is subtracted.
    const double paperX = canvas.CentreX() + (at.x - r.right / 2.0) / fitted;
    const double paperY = canvas.CentreY() - (at.y - r.bottom / 2.0) / fitted;
    // WM_MOUSEWHEEL carries screen coordinates. From here on at is no longer a client point, so
    // the checks below work out r.right / 4 afresh.
    ClientToScreen(canvas.Handle, &at);
    SendMessageW(canvas.Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    // Two notches at 1.25 each: 1.25 * 1.25 = 1.5625.
    EXPECT_NEAR(canvas.Scale(), fitted * 1.5625, 1e-9);
    EXPECT_NEAR(canvas.CentreX() + (r.right / 4 - r.right / 2.0) / canvas.Scale(), paperX, 1e-6);
    EXPECT_NEAR(canvas.CentreY() - (r.bottom / 4 - r.bottom / 2.0) / canvas.Scale(), paperY, 1e-6);
    EXPECT_EQ(pane.CanvasAfter->Scale(), canvas.Scale());
    EXPECT_EQ(pane.CanvasAfter->CentreX(), canvas.CentreX());
    // Drags 30 pixels right and 10 up; the other half must end at the same centre.
    SendMessageW(canvas.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(canvas.Handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 90));
    SendMessageW(canvas.Handle, WM_LBUTTONUP, 0, MAKELPARAM(130, 90));
    EXPECT_NEAR(pane.CanvasAfter->CentreX(), canvas.CentreX(), 1e-9);
    SendMessageW(canvas.Handle, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_DOUBLE_EQ(canvas.Scale(), fitted);
    EXPECT_DOUBLE_EQ(pane.CanvasAfter->Scale(), fitted);
    EXPECT_EQ(pane.CanvasAfter->CentreX(), 0);

    ListSelect(form->FileList, {});
    EXPECT_TRUE(PumpUntil([&] { return !pane.Shown(); }));
}

// A drawing that is still being read neither holds the window's closing nor shows once it is
// overtaken by another.
// A file that is no drawing leaves the panes empty and says why: the caption is one line, its
// tooltip the reason whole.
TEST_F(WinPreviewPane, AnEmptyPreviewsReasonShowsWholeInTheCaptionsTooltip) {
    std::ofstream(source / "test.jww") << "not a drawing at all";
    // The file was written after the list was filled, so the list has to be read again before it
    // has a row.
    SendMessageW(form->FileList, WM_KEYDOWN, VK_F5, 0);
    const int row = RowOf(u"test.jww");
    ASSERT_GE(row, 0);
    ListSelect(form->FileList, {row});
    TPreviewPane& pane = *form->Preview;
    ASSERT_TRUE(PumpUntil([&] {
        const auto shown = pane.Shown();
        return shown && !shown->Ok && shown->File.filename() == fs::path("test.jww");
    }));
    const std::u16string caption = ControlText(pane.LabelState);
    EXPECT_EQ(U8(caption), U8(u"test.jww: " + pane.Shown()->Error));
    EXPECT_FALSE(pane.Shown()->Error.empty());
    wchar_t tip[1024] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = pane.Handle;
    // A tooltip finds its tool by the pair of hwnd and uId; here that is the pane and the
    // caption's own handle.
    tool.uId = reinterpret_cast<UINT_PTR>(pane.LabelState);
    tool.lpszText = tip;
    SendMessageW(pane.StateTip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(U8(U(tip)), U8(caption));
    RECT label{};
    GetClientRect(pane.LabelState, &label);
    EXPECT_GE(label.bottom, LineHeight(pane.LabelState)) << "the caption's letters whole";
}

TEST_F(WinPreviewPane, ANewerSelectionOvertakesAndClosingDoesNotWaitForTheReading) {
    // Meeting point of the reading thread and the test; the mutex guards both flags.
    struct THold {
        std::mutex mutex;
        std::condition_variable wake;
        bool reading = false, released = false;
    };
    // Shared, because the hook holds its own reference and may still be waiting after the window
    // is gone.
    auto hold = std::make_shared<THold>();
    form->Preview->Preparer().AfterRead = [hold](const fs::path& file) {
        if (file.filename() != fs::path(u8"Test2.jww")) return;
        std::unique_lock lock(hold->mutex);
        hold->reading = true;
        hold->wake.notify_all();
        // The wait gives up the mutex, so the test can set released meanwhile; 20 s bounds it if
        // the test fails first.
        hold->wake.wait_for(lock, 20s, [&] { return hold->released; });
    };
    std::vector<fs::path> shown;
    form->Preview->PreviewShown = [&] {
        if (form->Preview->Shown()) shown.push_back(form->Preview->Shown()->File.filename());
    };
    // Blocks without pumping messages, so the reading has to get this far without the window's
    // thread.
    auto waitForReading = [&] {
        std::unique_lock lock(hold->mutex);
        return hold->wake.wait_for(lock, 20s, [&] { return hold->reading; });
    };

    ListSelect(form->FileList, {RowOf(u"Test2.jww")});
    ASSERT_TRUE(waitForReading());
    ListSelect(form->FileList, {RowOf(u"敷地図.jww")});
    {
        const std::lock_guard lock(hold->mutex);
        hold->released = true;
        // Cleared so that the second waitForReading waits for the second reading and does not pass
        // on the old flag.
        hold->reading = false;
    }
    hold->wake.notify_all();
    ASSERT_TRUE(PumpUntil([&] { return Showing(u8"敷地図.jww"); }));
    // Gives a late result of the overtaken Test2.jww time to turn up in shown, where it would fail
    // the comparison.
    PumpFor(200ms);
    EXPECT_EQ(shown, std::vector<fs::path>{fs::path(u8"敷地図.jww")});

    {
        const std::lock_guard lock(hold->mutex);
        hold->released = false;
    }
    ListSelect(form->FileList, {RowOf(u"Test2.jww")});
    ASSERT_TRUE(waitForReading());
    const auto start = std::chrono::steady_clock::now();
    SendMessageW(form->Handle, WM_CLOSE, 0, 0);
    form.reset();
    // The hook may hold the reading for 20 s, so a close that waited for it would overrun the 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    {
        // Lets the held reading end now instead of sitting out its time limit.
        const std::lock_guard lock(hold->mutex);
        hold->released = true;
    }
    hold->wake.notify_all();
}

} // namespace
} // namespace tintora::test
