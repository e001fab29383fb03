// The program's dialogs on Windows: app::IDialogs with message boxes, the
// save dialog and the folder chooser of the system. Every box of the window
// goes through here, so that tests answer them with a scripted IDialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ask_user.h"

namespace tamberlo::winwindow {

class Win32Dialogs : public app::IDialogs {
 public:
  explicit Win32Dialogs(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  HWND Owner() const { return owner_; }
  // The language of the boxes' titles and buttons (0 Japanese, else English).
  void SetLangNum(int langNum) { langNum_ = langNum; }
  // A plain message: the application title, no icon, OK.
  void ShowMessage(std::string_view text) override;
  // The question icon, the catalogue's title and Yes / No, No preselected.
  bool Confirm(std::string_view text) override;
  // The stop icon, the application title, OK.
  void ShowError(std::string_view text) override;
  // The system's save dialog: start folder, default suffix, the filter
  // ("Txtファイル(*.txt)"), the overwrite question; the name confirmed last
  // is offered again.
  std::optional<std::string> AskSaveFile(const app::SaveRequest& request) override;
  // The system's folder chooser, titled with the title's last line, opening
  // at |startFolder| when it is a folder (else at the computer's top); a
  // folder outside |startFolder| is refused while the dialog stays open.
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startFolder) override;

  // Nobody is there to answer any more (the session is ending): the boxes
  // up now are answered by their safe default, and every later one at
  // once, without being shown. A message or an error counts as read, a
  // confirmation as No (their texts go to standard error), a chooser or
  // save dialog as cancelled.
  void AnswerByDefault();
  bool AnsweringByDefault() const { return answerByDefault_; }

 private:
  // A message box with OK and |icon| (MB_ICON..., or 0).
  void ShowBox(std::string_view text, UINT icon);

  HWND owner_;
  int langNum_ = 0;
  bool answerByDefault_ = false;
  std::wstring lastSaveName_;                 // the name confirmed last, offered again
  std::vector<std::function<void()>> upNow_;  // how to answer each box up, innermost last
  friend class BoxScope;
};

// A filter in the window's form ("Txtファイル(*.txt)", entries joined by
// ";;") as Win32's pairs: display text, NUL, patterns (";" between), NUL,
// ..., with the closing NUL.
std::wstring SaveFilterPairs(std::string_view filter);

// The program's dialogs share these.
// Pixels at 96 dpi -> pixels on |window|'s monitor (the system's when null).
int ScaleForWindow(HWND window, int pixels);
// A font of |face| |pixels| high (at 96 dpi) for |window|; the caller deletes it.
HFONT MakeDialogFont(HWND window, const wchar_t* face, int pixels, bool bold = false);
// The program's font: the system's message font, for |window|'s monitor.
HFONT MakeProgramFont(HWND window);
// Tab, Enter and Escape reach |dialog| (a modeless window of the program)
// through the thread's message loop, whichever loop that is.
void RegisterDialogKeys(HWND dialog);
void UnregisterDialogKeys(HWND dialog);
// Runs a message loop until |done| says so (a modal dialog's); WM_QUIT is
// put back for the outer loop.
void RunModalLoop(HWND dialog, const std::function<bool()>& done);

}  // namespace tamberlo::winwindow
