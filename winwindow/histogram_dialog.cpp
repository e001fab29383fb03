// The date histogram dialog (winwindow/histogram_dialog.h).
#include "winwindow/histogram_dialog.h"

namespace tamberlo::winwindow {

void ShowHistogramDialog(HWND, Win32Dialogs&, const HistogramRequest&) {}

}  // namespace tamberlo::winwindow
