// The main window's run side on Windows: Tree Copy through the application
// layer (the walk's sink and conditions over the window's controls, what
// the command shows), Stop with the end-confirmation dialog, the processed
// list (an owner-data list view), the long-name list and its saving, the
// notes and the Extras items that read or follow a run.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

namespace tamberlo::winwindow {

class TFrmTmbrl;
class Win32Dialogs;

class RunPanel {
 public:
  RunPanel(TFrmTmbrl& window, Win32Dialogs& dialogs);
  ~RunPanel();
  RunPanel(const RunPanel&) = delete;
  RunPanel& operator=(const RunPanel&) = delete;

  void Button1Click();  // Tree Copy
  void Button6Click();  // abort
  void Button3Click();  // processed list <-> long-name list
  void Button4Click();  // save the long-name list
  void Button2Click();  // notes on file attributes
  void HistogramItemClick();
  void SinceLastItemClick();
  void AuditItemClick();
  bool Running() const;
  void StopRunThen(std::function<void()> then);
  // The owner-data list view asks for a row's text (LVN_GETDISPINFOW).
  std::optional<LRESULT> OnNotify(NMHDR* header);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamberlo::winwindow
