// The program's dialogs on Windows: app::IDialogs with message boxes, the
// save dialog and the folder chooser of the system. Every box of the window
// goes through here, so that tests answer them with a scripted IDialogs.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/ask_user.h"

namespace tamberlo::winwindow {

class Win32Dialogs : public app::IDialogs {
 public:
  explicit Win32Dialogs(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  // The language of the boxes' titles and buttons (0 Japanese, else English).
  void SetLangNum(int langNum) { langNum_ = langNum; }
  void ShowMessage(std::string_view text) override;
  bool Confirm(std::string_view text) override;
  void ShowError(std::string_view text) override;
  std::optional<std::string> AskSaveFile(const app::SaveRequest& request) override;
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startFolder) override;

 private:
  HWND owner_;
  int langNum_ = 0;
};

}  // namespace tamberlo::winwindow
