// The program's dialogs on Windows (winwindow/dialogs.h).
#include "winwindow/dialogs.h"

namespace tamberlo::winwindow {

void Win32Dialogs::ShowMessage(std::string_view) {}
bool Win32Dialogs::Confirm(std::string_view) { return false; }
void Win32Dialogs::ShowError(std::string_view) {}
std::optional<std::string> Win32Dialogs::AskSaveFile(const app::SaveRequest&) { return std::nullopt; }
std::optional<std::string> Win32Dialogs::ChooseFolder(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace tamberlo::winwindow
