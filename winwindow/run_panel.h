// The main window's run side on Windows: Tree Copy through the application
// layer (the walk's sink and conditions over the window's controls, what
// the command shows), Stop with the end-confirmation dialog, the processed
// list (an owner-data list view), the long-name list and its saving, the
// notes and the Extras items that read or follow a run.
//
// The Extras submenu's items are found by their order in it (separators
// not counted): the histogram, "also weigh the free space" (checkable),
// "since the last success", "record successful copies" (checkable), "save
// the selection audit", "skip files already there" (checkable), "verify
// copies" (checkable).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/histogram.h"

namespace tamberlo::winwindow {

class TFrmTmbrl;
class TOKRightDlg;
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
  // Stops the running walk as the abort does (after the current entry, with
  // its end report), then runs |then| once the run has finished; at once
  // when no run is on.
  void StopRunThen(std::function<void()> then);
  // The owner-data list view asks for a row's text (LVN_GETDISPINFOW) and
  // its tip; the other notifications are not the panel's (nothing).
  std::optional<LRESULT> OnNotify(NMHDR* header);

  // The end-confirmation dialog Button6 shows; its OK raises the run's stop
  // and enables the close button.
  void SetAbortDialog(TOKRightDlg* dialog);
  // The window is asked to close (WM_CLOSE): during a run the walk stops
  // after its current entry and true is returned (the window stays; it is
  // closed again once the run's last step has run). False: no run is on.
  bool CloseDuringRun();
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
  // Files a copy run writes at once (0: chosen for the destination).
  void SetCopyJobs(int jobs);
  // The longest time the last walk went without letting messages run, in
  // milliseconds.
  std::uint64_t LongestPause() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tamberlo::winwindow
