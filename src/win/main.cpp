#include "WinControls.h"

#include <commctrl.h>
#include <objbase.h>

#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int nCmdShow) {
    // The shell's folder tree and choosers need a single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return 1;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    int exitCode = 0;
    {
        tintora::TForm1 Form1;
        Form1.QuitOnDestroy = true;
        if (!Form1.Create()) return 1;
        Form1.Show(nCmdShow);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Tab, the arrow keys and the mnemonics (Alt+T, Alt+X, Alt+S) move between the controls.
            if (Form1.Handle && IsDialogMessageW(Form1.Handle, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    CoUninitialize();
    return exitCode;
}
