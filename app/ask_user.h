// How the application layer asks its user: every message, confirmation and
// error it shows goes through IAskUser; a front end with a screen answers
// IDialogs, which adds the save dialog and the folder chooser. The window
// answers with its boxes; the headless front end answers IAskUser where no
// one can be asked. Texts are UTF-8, "\r\n" a line break; paths are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamberlo::app {

class IAskUser {
 public:
  virtual ~IAskUser() = default;
  // Plain message with one OK button; returns when it is closed.
  virtual void ShowMessage(std::string_view text) = 0;
  // Yes or No, No preselected. False only for No.
  virtual bool Confirm(std::string_view text) = 0;
  // An error the platform or the settings raised.
  virtual void ShowError(std::string_view text) = 0;
};

// What a save dialog opens with.
struct SaveRequest {
  std::string startFolder;
  std::string defaultSuffix;  // added to a name typed without one
  std::string filter;         // e.g. "Txtファイル(*.txt)"
};

// The dialogs of a front end with a screen: the questions above, the save
// dialog and the folder chooser. Every box of the window goes through here,
// so that tests answer them without a screen.
class IDialogs : public IAskUser {
 public:
  // Save dialog with overwrite question. The chosen full path, or nothing.
  virtual std::optional<std::string> AskSaveFile(const SaveRequest& request) = 0;
  // Folder chooser below |startFolder| (or the whole file system when it
  // does not exist). The chosen folder, or nothing.
  virtual std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startFolder) = 0;
};

}  // namespace tamberlo::app
