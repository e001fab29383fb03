// The main window's run side on Windows: Tree Copy through the application
// layer (the walk's sink and conditions over the window's controls, what
// the command shows), Stop with the end-confirmation dialog, the processed
// list (an owner-data list view), the long-name list and its saving, the
// notes and the Extras items that read or follow a run.
//
// The window (winwindow/Tmbrl.h) makes the controls and the menus, and
// hands its clicks, its list view's notifications and its close
// (StopRunThen) here; the end-confirmation dialog is its AbortDialog().
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/histogram.h"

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
  // From the walk's start to the run's last step (the end report and the
  // continue question included).
  bool Running() const;
  // A run has judged files: the audit item has a selection to save.
  bool HasAudit() const;
  // Stops the running walk as the abort does (after the current entry, with
  // its end report), then runs |then| once the run has finished; at once
  // when no run is on.
  void StopRunThen(std::function<void()> then);
  // The owner-data list view asks for a row's text (LVN_GETDISPINFOW) and
  // its tip; the other notifications are not the panel's (nothing).
  std::optional<LRESULT> OnNotify(NMHDR* header);

  // Returns from the long-name list view to the processed list view.
  void HideLongNameList();
  // Lets the window's waiting messages run for |milliseconds| (at least
  // once).
  void DelayWithMessages(std::uint32_t milliseconds);
  // Sets |day| into the picker of |kind| and ticks its box (a bar clicked
  // in the histogram); a box the access switch has disabled stays.
  void PickDay(app::DateKind kind, const app::CalendarDay& day);
  // The reason of the long-name line the memo's caret stands on, into the
  // second status panel.
  void ShowProblemReason();

  // How often a walk lets waiting messages run, in milliseconds (0: after
  // every entry). Between passes nothing can change the run, so the
  // results are the same; the default keeps the window responsive at
  // little cost.
  void SetWalkPumpInterval(int milliseconds);
  // The longest time the last walk went without letting messages run, in
  // milliseconds.
  std::uint64_t LongestPause() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamberlo::winwindow
