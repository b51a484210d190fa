#include "WinControls.h"

#include <commctrl.h>
#include <objbase.h>

#include "MainWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int nCmdShow) {
    // The shell's folder tree and choosers need a single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return 1;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    int exitCode = 0;
    {
        tintora::TMainWindow MainWindow;
        MainWindow.QuitOnDestroy = true;
        if (!MainWindow.Create()) return 1;
        MainWindow.Show(nCmdShow);
        tintora::TKeysPressedHere keys;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!keys.Pass(msg)) continue;
            // Tab, the arrow keys and the mnemonics (Alt+T, Alt+X, Alt+S) move between the controls.
            if (MainWindow.Handle && IsDialogMessageW(MainWindow.Handle, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    CoUninitialize();
    return exitCode;
}
