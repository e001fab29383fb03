// How the application layer asks its user: every message, confirmation and
// error it shows goes through here. The window answers with its boxes
// (IDialogs); the headless front end answers where no one can be asked.
// Texts are UTF-8, "\r\n" a line break.
#pragma once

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

}  // namespace tamberlo::app
