// The main window's run side on Windows (winwindow/run_panel.h).
#include "winwindow/run_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>

#include "app/audit.h"
#include "app/fit.h"
#include "app/last_run.h"
#include "app/long_name_list.h"
#include "app/problem_reason.h"
#include "app/results.h"
#include "app/texts.h"
#include "app/tree_copy.h"
#include "engine/messages.h"
#include "engine/sink.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/paths.h"
#include "winwindow/OK_Close.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"
#include "winwindow/histogram_dialog.h"
#include "winwindow/processed_list.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {

namespace {

// What the walk changed reaches the screen a few times a second.
constexpr std::uint64_t kRefreshMs = 200;

std::wstring WindowText(HWND control) {
  if (!control) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}
std::string Text(HWND control) { return Narrow(WindowText(control)); }
std::wstring Shown(std::string_view utf8) { return Wide(platform::DisplayText(utf8)); }
bool Checked(HWND box) { return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Visible(HWND control) { return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }
void Show(HWND control, bool shown) {
  if (control) ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}
void Enable(HWND control, bool enabled) {
  if (control) EnableWindow(control, enabled ? TRUE : FALSE);
}

// A picker's day as the date conditions compare it (midnight).
platform::LocalDateTime PickerDay(HWND picker) {
  SYSTEMTIME day{};
  if (!picker || SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&day)) != GDT_VALID) {
    GetLocalTime(&day);
  }
  return platform::LocalDay(day.wYear, day.wMonth, day.wDay);
}
void SetPickerDay(HWND picker, int year, int month, int day) {
  if (!picker) return;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

// The decimal separator of the user's locale settings (one ASCII character;
// '.' where it is none).
char DecimalPoint() {
  wchar_t buffer[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 0 && buffer[0] > 0 && buffer[0] < 0x80 &&
      buffer[1] == 0) {
    return static_cast<char>(buffer[0]);
  }
  return '.';
}

void CopyInto(const std::wstring& text, wchar_t* out, int room) {
  if (!out || room <= 0) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(room - 1));
  std::copy_n(text.data(), n, out);
  out[n] = L'\0';
}

// "\n" line breaks as the edit control keeps them ("\r\n").
std::wstring EditLines(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out.push_back(L'\r');
    out.push_back(text[i]);
  }
  return out;
}
// The edit control's text with "\n" between lines, UTF-8.
std::string PlainText(HWND edit) {
  const std::wstring text = WindowText(edit);
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out.push_back(text[i]);
  }
  return Narrow(out);
}

}  // namespace

class RunPanel::Impl {
 public:
  Impl(TFrmTmbrl& w, Win32Dialogs& dialogs) : w_(w), dialogs_(dialogs) {}

  TFrmTmbrl& w_;
  Win32Dialogs& dialogs_;
  ProcessedRows rows_;
  bool running_ = false;  // the walk is running
  bool inRun_ = false;    // steps 5 to 10 of the command: Tree Copy stays disabled
  bool quitSeen_ = false;  // WM_QUIT came during the run: posted again at its end
  int quitCode_ = 0;
  std::function<void()> afterRun_;
  int pumpIntervalMs_ = 10;
  std::uint64_t lastPump_ = 0;     // tick count of the last pass during a walk
  std::uint64_t lastPumpEnd_ = 0;  // when it had run the waiting messages
  std::uint64_t longestPause_ = 0;
  std::uint64_t lastRefresh_ = 0;
  bool refreshed_ = false;
  bool panel0Pending_ = false;
  std::string pendingCaption_;
  bool captionPending_ = false;
  bool flushNoticeShown_ = false;  // the second panel says the copy is being flushed
  std::wstring noticeBeforeFlush_;
  // The long-name lines appended since the memo was last written, and the
  // rows the memo holds with them.
  std::wstring memoPending_;
  int memoRows_ = 0;
  bool memoLimitSet_ = false;
  bool listReady_ = false;
  // The long-name lines of the run, by their first row in Memo1.
  app::ProblemLines problems_;
  // Every file the last run judged, for the audit item (kept on disk).
  app::KeptAudit audit_;

  // The controls as the walk reads them. Only messages can change them,
  // so they are read again after each pass through the waiting messages,
  // not once per entry.
  struct Snapshot {
    bool capacityCheck = false, skipExecutables = false, skipTemporaryNames = false, skipThumbnailCaches = false;
    engine::DateConditions dates;
  } snapshot_;

  void ReadControls() {
    snapshot_.capacityCheck = Checked(w_.JvCheckBox1);
    snapshot_.skipExecutables = Checked(w_.CheckBox4);
    snapshot_.skipTemporaryNames = Checked(w_.CheckBox5);
    snapshot_.skipThumbnailCaches = Checked(w_.CheckBox6);
    engine::DateConditions& c = snapshot_.dates;
    c.access = {Checked(w_.CheckBox1), PickerDay(w_.DateTimePicker1)};
    c.modified = {Checked(w_.CheckBox2), PickerDay(w_.DateTimePicker2)};
    c.created = {Checked(w_.CheckBox3), PickerDay(w_.DateTimePicker3)};
    c.combine = engine::CombineOfIndex(RadioIndex());
  }

  int RadioIndex() const {
    for (int i = 0; i < 2; ++i) {
      if (Checked(w_.RadioItems[i])) return i;
    }
    return -1;
  }
  void SetRadioIndex(int index) {
    for (int i = 0; i < 2; ++i) {
      if (w_.RadioItems[i]) SendMessageW(w_.RadioItems[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  // Sets a box as a click does: its click reaction runs when its state
  // really changes.
  void SetBox(HWND box, bool checked) {
    if (!box || Checked(box) == checked) return;
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
  }

  std::string SaveStart() const {
    const std::string destination = Text(w_.ComboBox2);
    return destination.empty() ? w_.MyAppDataPath + "\\" : destination;
  }
  std::string LastRunFile() const { return platform::JoinPath(w_.MyAppDataPath, app::kLastRunFile); }

  // ---- Status line ----

  void SetPanel(int panel, const std::wstring& text) {
    if (w_.JvStatusBar1) w_.SetStatusPanelText(panel, text);
  }
  void WriteFigures() {
    if (auto figures = app::StatusFigures(rows_.Count(), w_.TotalSizeNum, DecimalPoint())) SetPanel(0, Wide(*figures));
  }
  void JvListBox1Change() {
    if (w_.JvStatusBar1) w_.ApplyStatusFont();
    if (static_cast<double>(w_.TotalSizeNum) / 1048576.0 == 0.0) return;  // panel 0 keeps its text
    if (running_) {
      // During a walk the figures are written at the next refresh; nothing
      // can read the panel in between.
      panel0Pending_ = true;
      return;
    }
    WriteFigures();
  }
  void ShowFlushing() {
    if (flushNoticeShown_) return;
    noticeBeforeFlush_ = w_.StatusPanelText(1);
    flushNoticeShown_ = true;
    SetPanel(1, Shown(engine::MessageText(engine::Message::kFlushing, w_.LangNum)));
    if (w_.JvStatusBar1) UpdateWindow(w_.JvStatusBar1);
  }
  void ShowFit(const app::FitReport& report) {
    using namespace app::texts;
    const int lang = w_.LangNum;
    std::string text = report.fits
                           ? app::Fill(kFits.For(lang), {app::MegabytesText(report.available)})
                           : app::Fill(kDoesNotFit.For(lang), {app::MegabytesText(report.available),
                                                               app::MegabytesText(report.needed - report.available)});
    if (!report.fits && report.kind) {
      text += report.suggestion
                  ? app::Fill(kFitFrom.For(lang), {kHistogramKinds[static_cast<int>(*report.kind)].For(lang),
                                                   app::DayText(*report.suggestion)})
                  : std::string(kFitNone.For(lang));
    }
    SetPanel(1, Wide(text));
  }

  // ---- Processed list ----

  // The one column the rows are shown in (the window makes it; made here
  // where it is missing), and the tips of files already there.
  void EnsureColumn() {
    HWND list = w_.JvListBox1;
    if (!list || listReady_) return;
    listReady_ = true;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column))) return;
    column.mask = LVCF_WIDTH | LVCF_SUBITEM;
    RECT client{};
    GetClientRect(list, &client);
    column.cx = client.right - client.left;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  }
  void FitListWidth() {
    // The column is as wide as the longest entry (by its bytes: measuring
    // every entry's text would cost more than the walk) or the list.
    HWND list = w_.JvListBox1;
    if (!list) return;
    EnsureColumn();
    RECT client{};
    GetClientRect(list, &client);
    int width = client.right - client.left;
    if (rows_.Count() > 0) width = std::max(width, rows_.LongestWidth(list) + 8);
    if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) != width)
      SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(width, 0));
  }
  void ShowRows(bool toEnd) {
    HWND list = w_.JvListBox1;
    EnsureColumn();
    if (!rows_.Announce(list)) return;
    FitListWidth();
    // The newest rows stay in sight while the walk appends.
    if (toEnd && list && rows_.Announced() > 0) {
      SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows_.Announced() - 1), FALSE);
    }
  }
  void ClearRows() {
    EnsureColumn();
    rows_.Clear(w_.JvListBox1);
    FitListWidth();
  }

  // ---- Long-name list ----

  void ClearMemo() {
    if (w_.Memo1) SetWindowTextW(w_.Memo1, L"");
    memoPending_.clear();
    memoRows_ = 0;
    problems_.Clear();
  }
  bool MemoEmpty() const { return memoPending_.empty() && (!w_.Memo1 || GetWindowTextLengthW(w_.Memo1) == 0); }
  void AddLongName(std::string_view line) {
    // Where the line starts in the memo (a name may hold line breaks), for
    // its reason.
    const bool empty = MemoEmpty();
    const int first = empty ? 0 : memoRows_;
    const std::wstring text = EditLines(Shown(line));
    if (!empty) memoPending_ += L"\r\n";
    memoPending_ += text;
    memoRows_ = first + 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
    problems_.Add(first, line);
    if (!running_) WriteMemo();
  }
  void WriteMemo() {
    HWND memo = w_.Memo1;
    if (memoPending_.empty() || !memo) return;
    if (!memoLimitSet_) {
      SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);  // as much as the control takes
      memoLimitSet_ = true;
    }
    const int length = GetWindowTextLengthW(memo);
    // (The user may have emptied the memo since the lines before.)
    const std::size_t skip = length == 0 && memoPending_.rfind(L"\r\n", 0) == 0 ? 2 : 0;
    SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(memoPending_.c_str() + skip));
    memoPending_.clear();
  }
  void SetButton3Caption(bool memoShown) {
    const app::Text& caption = memoShown ? app::texts::kButton3Back : app::texts::kButton3List;
    if (w_.Button3) SetWindowTextW(w_.Button3, Wide(caption.For(w_.LangNum)).c_str());
  }

  // ---- The walk's pace ----

  void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program is ending: the run stops, and the quit comes again
        // once it has.
        quitSeen_ = true;
        quitCode_ = static_cast<int>(message.wParam);
        w_.AbortFlag.Raise();
        break;
      }
      HWND dialog = w_.AbortDialog() ? w_.AbortDialog()->Handle() : nullptr;
      if (dialog && IsWindowVisible(dialog) && IsDialogMessageW(dialog, &message)) continue;
      if (w_.PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    ReadControls();
  }
  void ProcessMessages() {
    // Asked once per entry: the tick count is the cheapest clock there is.
    const std::uint64_t now = platform::TickCountMs();
    if (pumpIntervalMs_ > 0 && now - lastPump_ < static_cast<std::uint64_t>(pumpIntervalMs_)) return;
    if (lastPumpEnd_ != 0) longestPause_ = std::max(longestPause_, now - lastPumpEnd_);
    PumpMessages();
    lastPumpEnd_ = platform::TickCountMs();
    ApplyPending(false);
    lastPump_ = platform::TickCountMs();
  }
  void ApplyPending(bool final) {
    const std::uint64_t now = platform::TickCountMs();
    if (!final && pumpIntervalMs_ > 0 && refreshed_ && now - lastRefresh_ < kRefreshMs) return;
    refreshed_ = true;
    lastRefresh_ = now;
    ShowRows(running_);
    WriteMemo();
    if (panel0Pending_) {
      WriteFigures();
      panel0Pending_ = false;
    }
    if (captionPending_) {
      if (w_.Form) SetWindowTextW(w_.Form, Shown(pendingCaption_).c_str());
      captionPending_ = false;
    }
  }

  // ---- The run's states ----

  void BeginCommand() {
    Enable(w_.Button6, true);
    Show(w_.Button6, true);
    w_.TotalSizeNum = 0;
    HideLongNameList();
    ClearMemo();
  }
  bool BeginWalk() {
    Enable(w_.Button1, false);
    Enable(w_.BitBtn1, false);
    ClearRows();
    running_ = true;
    inRun_ = true;
    refreshed_ = false;
    longestPause_ = 0;
    lastPump_ = platform::TickCountMs();
    lastPumpEnd_ = lastPump_;
    return true;
  }
  void EndWalk() {
    ApplyPending(true);
    running_ = false;
    lastPumpEnd_ = 0;
    if (flushNoticeShown_) {
      SetPanel(1, noticeBeforeFlush_);  // the notice it stood in for
      flushNoticeShown_ = false;
    }
  }
  void FinishRun() {
    inRun_ = false;
    Enable(w_.Button1, true);
    Enable(w_.BitBtn1, true);
    Enable(w_.Button6, false);
    Show(w_.Button6, false);
    if (quitSeen_) {
      quitSeen_ = false;
      PostQuitMessage(quitCode_);
    }
    if (afterRun_) {
      // What waited for the run (closing, a relaunch) closes the window itself.
      auto then = std::move(afterRun_);
      afterRun_ = nullptr;
      then();
    }
  }

  void HideLongNameList() {
    if (!Visible(w_.Memo1)) return;
    Show(w_.Memo1, false);
    Show(w_.Button4, false);
    SetButton3Caption(false);
  }
  void ShowError(const app::Text& pattern, const std::string& path, const std::string& reason) {
    dialogs_.ShowError(app::Fill(pattern.For(w_.LangNum), {path, reason}));
  }

  class WalkBridge;
  class TreeCopyView;
};

// The walk sees the window through this: its sink and its conditions.
class RunPanel::Impl::WalkBridge : public engine::IWalkSink, public engine::IRunConditions {
 public:
  explicit WalkBridge(RunPanel::Impl& p) : p_(p) { p_.ReadControls(); }
  void AddProcessed(std::string_view path, std::uint64_t size) override {
    p_.w_.TotalSizeNum += static_cast<std::int64_t>(size);
    p_.rows_.Append(path);
    p_.JvListBox1Change();
  }
  void AlreadyThere(std::string_view) override { p_.rows_.MarkLast(); }
  void AddLongName(std::string_view line) override { p_.AddLongName(line); }
  void SetCaption(std::string_view caption) override {
    // Kept as bytes: only the last one before a refresh is ever shown.
    p_.pendingCaption_.assign(caption);
    p_.captionPending_ = true;
  }
  void ProcessMessages() override { p_.ProcessMessages(); }
  void LastProblemReason(int error) override { p_.problems_.SetLastError(error); }
  // Inside a large file the window keeps answering: its waiting messages
  // run between chunks as between entries (the walk still stops only
  // between entries).
  void BetweenChunks() override { p_.ProcessMessages(); }
  void Flushing() override {
    p_.ShowFlushing();
    p_.ProcessMessages();
  }
  bool CapacityCheck() const override { return p_.snapshot_.capacityCheck; }
  bool SkipExecutables() const override { return p_.snapshot_.skipExecutables; }
  bool SkipTemporaryNames() const override { return p_.snapshot_.skipTemporaryNames; }
  bool SkipThumbnailCaches() const override { return p_.snapshot_.skipThumbnailCaches; }
  int LangNum() const override { return p_.w_.LangNum; }
  engine::DateConditions Dates() const override { return p_.snapshot_.dates; }

 private:
  RunPanel::Impl& p_;
};

// What the Tree Copy command shows, on the window's controls.
class RunPanel::Impl::TreeCopyView : public app::ITreeCopyView {
 public:
  TreeCopyView(RunPanel::Impl& p, engine::IWalkSink& sink) : p_(p), sink_(sink) {}
  void BeginCommand() override { p_.BeginCommand(); }
  void ShowCheckFailure(std::string_view text) override {
    p_.dialogs_.ShowMessage(text);
    Enable(p_.w_.Button6, false);
  }
  bool BeginWalk() override { return p_.BeginWalk(); }
  void EndWalk() override { p_.EndWalk(); }
  bool CloseRequested() const override { return p_.quitSeen_; }
  bool CapacityCheck() const override { return Checked(p_.w_.JvCheckBox1); }
  bool AccessDateTicked() const override { return Checked(p_.w_.CheckBox1); }
  bool LongNameListEmpty() const override { return p_.MemoEmpty(); }
  void ShowEndReport(std::string_view text) override { p_.dialogs_.ShowMessage(text); }
  void SetIdleCaption(std::string_view caption) override {
    p_.captionPending_ = false;
    if (p_.w_.Form) SetWindowTextW(p_.w_.Form, Wide(caption).c_str());
  }
  void FinishRun() override { p_.FinishRun(); }
  engine::IWalkSink& WalkSink(bool) override { return sink_; }
  // Shown once the run's steps are done.
  void ShowFit(const app::FitReport& report) override { fit = report; }
  void ShowRecordFailure(const std::string& file, int error) override {
    p_.dialogs_.ShowError(file + ": " + app::ErrorText(error, p_.w_.LangNum));
  }

  std::optional<app::FitReport> fit;

 private:
  RunPanel::Impl& p_;
  engine::IWalkSink& sink_;
};

namespace {

// The memo tells the panel where its caret went (a click, a key), for the
// reason of the line it stands on.
constexpr UINT_PTR kMemoSubclass = 0x54524e;  // any id of our own
LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR panel) {
  const LRESULT result = DefSubclassProc(memo, message, wParam, lParam);
  if (message == WM_LBUTTONUP || message == WM_KEYUP) reinterpret_cast<RunPanel*>(panel)->ShowProblemReason();
  return result;
}

}  // namespace

RunPanel::RunPanel(TFrmTmbrl& window, Win32Dialogs& dialogs) : impl_(std::make_unique<Impl>(window, dialogs)) {
  if (window.Memo1) SetWindowSubclass(window.Memo1, MemoProc, kMemoSubclass, reinterpret_cast<DWORD_PTR>(this));
}
RunPanel::~RunPanel() {
  HWND memo = impl_->w_.Memo1;
  if (memo && IsWindow(memo)) RemoveWindowSubclass(memo, MemoProc, kMemoSubclass);
}

// ---- The Tree Copy command ----

void RunPanel::Button1Click() {
  Impl& p = *impl_;
  if (p.inRun_) return;  // (Tree Copy is disabled during a run)
  TFrmTmbrl& w = p.w_;
  Impl::WalkBridge bridge(p);
  Impl::TreeCopyView view(p, bridge);
  app::RunRequest request;
  request.source = Text(w.ComboBox1);
  request.destination = Text(w.ComboBox2);
  request.conditions = &bridge;
  // 0: chosen by the walk for its destination.
  request.options.jobs = static_cast<unsigned>(std::max(0, w.CopyJobs()));
  request.options.skipSame = w.ItemChecked(kSkipSameItem);
  request.options.verify = w.ItemChecked(kVerifyItem);
  // Extras: a capacity check that also weighs the destination's free space.
  request.weighFreeSpace = w.ItemChecked(kFreeSpaceItem);
  // Every run's selection is kept for the audit, on disk (a run that never
  // walked leaves the last one's).
  app::KeptAudit kept;
  kept.Open();
  app::SelectionAudit audit(kept.File());
  request.audit = &audit;
  request.stop = &w.AbortFlag;
  // Extras: a copy that completed with no problem line is recorded.
  if (w.ItemChecked(kRecordRunsItem) && !w.MyAppDataPath.empty()) request.recordFile = p.LastRunFile();
  const app::TreeCopyResult result = app::RunTreeCopy(request, view, p.dialogs_, w.LastAccess);
  if (result == app::TreeCopyResult::kCompleted || result == app::TreeCopyResult::kAborted) {
    kept.Finish(audit);
    p.audit_ = std::move(kept);
  }
  if (view.fit) p.ShowFit(*view.fit);
}

bool RunPanel::Running() const { return impl_->inRun_; }
bool RunPanel::HasAudit() const { return !impl_->audit_.Empty(); }

void RunPanel::StopRunThen(std::function<void()> then) {
  Impl& p = *impl_;
  if (!p.inRun_) {
    if (then) then();
    return;
  }
  p.w_.AbortFlag.Raise();
  p.afterRun_ = std::move(then);
}

// ---- Stop ----

void RunPanel::Button6Click() {
  Impl& p = *impl_;
  if (TOKRightDlg* dialog = p.w_.AbortDialog()) dialog->ShowOver(p.w_.Form);
  DelayWithMessages(200);
  if (p.w_.Form) RedrawWindow(p.w_.Form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  DelayWithMessages(200);
}

void RunPanel::DelayWithMessages(std::uint32_t milliseconds) {
  Impl& p = *impl_;
  const std::uint64_t start = platform::TickCountMs();
  for (;;) {
    p.PumpMessages();
    const std::uint64_t spent = platform::TickCountMs() - start;
    if (spent > milliseconds || p.quitSeen_) break;
    // Waits for the next message rather than spinning.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(milliseconds - spent + 1), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

// ---- Long-name list view and saving ----

void RunPanel::Button3Click() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  const bool shown = !Visible(w.Memo1);
  if (shown) p.WriteMemo();
  Show(w.Memo1, shown);
  p.SetButton3Caption(shown);
  if (!shown) Show(w.JvListBox1, true);
  Show(w.Button4, shown);
}

void RunPanel::HideLongNameList() { impl_->HideLongNameList(); }

void RunPanel::Button4Click() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  app::SaveRequest request;
  request.startFolder = p.SaveStart();
  request.defaultSuffix = "txt";
  request.filter = std::string(app::texts::kSaveFilter.For(w.LangNum));
  const std::optional<std::string> chosen = p.dialogs_.AskSaveFile(request);
  if (!chosen) return;
  p.WriteMemo();
  // A complete new file replaces the old one only when everything is written.
  if (const int error = app::SaveLongNameList(*chosen, app::EncodeLongNameList(PlainText(w.Memo1)))) {
    p.ShowError(app::texts::kCannotCreate, *chosen, app::ErrorText(error, w.LangNum));
  }
}

void RunPanel::ShowProblemReason() {
  Impl& p = *impl_;
  HWND memo = p.w_.Memo1;
  if (!Visible(memo) || p.problems_.Empty() || p.MemoEmpty()) return;
  DWORD caret = 0;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
  // The memo may wrap: its row is counted by line breaks, not shown lines.
  const std::wstring text = WindowText(memo);
  const int row =
      static_cast<int>(std::count(text.begin(), text.begin() + std::min<std::size_t>(caret, text.size()), L'\n'));
  if (auto reason = p.problems_.ReasonAt(row, p.w_.LangNum)) p.SetPanel(1, Wide(*reason));
}

// ---- Notes viewer ----

void RunPanel::Button2Click() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  p.HideLongNameList();
  w.TotalSizeNum = 0;
  p.ClearRows();
  if (w.ClickCount % 2 == 0) {
    const std::string path = platform::JoinPath(w.MyAppDataPath, app::NotesFileName(w.LangNum));
    std::string reason;
    auto lines = app::ReadNotesFile(path, reason);
    if (!lines) {
      p.ShowError(app::texts::kCannotOpen, path, reason);
      return;  // ClickCount stays: the next click tries again
    }
    for (const std::string& line : *lines) {
      p.rows_.Append(line);
      p.JvListBox1Change();
    }
    p.ShowRows(false);
  }
  ++w.ClickCount;
}

// ---- Extras ----

void RunPanel::HistogramItemClick() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  if (p.running_) return;
  const std::string source = Text(w.ComboBox1);
  if (source.empty() || !platform::IsExistingFolder(source)) {
    const auto message = source.empty() ? engine::Message::kSetSourceFolder : engine::Message::kNoSourceFolder;
    p.dialogs_.ShowMessage(engine::MessageText(message, w.LangNum));
    return;
  }
  HistogramRequest request;
  request.sourceFolder = source;
  request.langNum = w.LangNum;
  request.picked = [this](app::DateKind kind, const app::CalendarDay& day) { PickDay(kind, day); };
  ShowHistogramDialog(w.Form, p.dialogs_, request);
}

void RunPanel::PickDay(app::DateKind kind, const app::CalendarDay& day) {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  HWND boxes[] = {w.CheckBox1, w.CheckBox2, w.CheckBox3};
  HWND pickers[] = {w.DateTimePicker1, w.DateTimePicker2, w.DateTimePicker3};
  const int i = static_cast<int>(kind);
  // A box the access-control switch has disabled stays as it is.
  if (!boxes[i] || !IsWindowEnabled(boxes[i])) return;
  SetPickerDay(pickers[i], day.year, day.month, day.day);
  p.SetBox(boxes[i], true);
}

void RunPanel::SinceLastItemClick() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  const std::string source = Text(w.ComboBox1);
  app::LastRunRecord last;
  if (!w.MyAppDataPath.empty()) {
    last = app::FindLastRun(p.LastRunFile(), source, Text(w.ComboBox2), static_cast<std::int64_t>(std::time(nullptr)));
  }
  if (!last.day) {
    p.dialogs_.ShowMessage(app::LastRunRecordProblem(last, p.LastRunFile(), w.LangNum));
    return;
  }
  // The rule of --since-last-run: modified or created since that day, in
  // place of the other dates; a box left unticked keeps its picker's day.
  const engine::DateConditions dates = app::SinceLastSuccessDates(*last.day, source);
  const engine::DateCondition* conditions[] = {&dates.access, &dates.modified, &dates.created};
  HWND boxes[] = {w.CheckBox1, w.CheckBox2, w.CheckBox3};
  HWND pickers[] = {w.DateTimePicker1, w.DateTimePicker2, w.DateTimePicker3};
  for (int i = 0; i < 3; ++i) {
    const engine::DateCondition& c = *conditions[i];
    if (c.checked) SetPickerDay(pickers[i], c.since.year, c.since.month, c.since.day);
    p.SetBox(boxes[i], c.checked);
  }
  p.SetRadioIndex(engine::IndexOfCombine(dates.combine));
}

void RunPanel::AuditItemClick() {
  Impl& p = *impl_;
  TFrmTmbrl& w = p.w_;
  if (p.running_ || p.audit_.Empty()) return;
  app::SaveRequest request;
  request.startFolder = p.SaveStart();
  request.defaultSuffix = "csv";
  request.filter = std::string(app::texts::kAuditFilter.For(w.LangNum));
  const std::optional<std::string> chosen = p.dialogs_.AskSaveFile(request);
  if (!chosen) return;
  if (const int error = p.audit_.Save(*chosen)) {
    p.ShowError(app::texts::kCannotCreate, *chosen, app::ErrorText(error, w.LangNum));
  }
}

// ---- The list view's questions ----

std::optional<LRESULT> RunPanel::OnNotify(NMHDR* header) {
  Impl& p = *impl_;
  if (!header || !p.w_.JvListBox1 || header->hwndFrom != p.w_.JvListBox1) return std::nullopt;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      if ((info->item.mask & LVIF_TEXT) && info->item.iItem >= 0) {
        CopyInto(p.rows_.Shown(static_cast<std::size_t>(info->item.iItem)), info->item.pszText, info->item.cchTextMax);
      }
      return 0;
    }
    case LVN_GETINFOTIPW: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
      if (tip->iItem >= 0 && p.rows_.Marked(static_cast<std::size_t>(tip->iItem))) {
        CopyInto(Wide(app::texts::kAlreadyThere.For(p.w_.LangNum)), tip->pszText, tip->cchTextMax);
      }
      return 0;
    }
    case NM_CUSTOMDRAW: {
      // Files already there (not written) are shown grey.
      if (!p.rows_.AnyMarked()) return std::nullopt;
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && p.rows_.Marked(draw->nmcd.dwItemSpec)) {
        draw->clrText = GetSysColor(COLOR_GRAYTEXT);
        return CDRF_NEWFONT;
      }
      return CDRF_DODEFAULT;
    }
    default: return std::nullopt;
  }
}

// ---- Settings of the walk ----

void RunPanel::SetWalkPumpInterval(int milliseconds) { impl_->pumpIntervalMs_ = std::max(0, milliseconds); }
std::uint64_t RunPanel::LongestPause() const { return impl_->longestPause_; }

}  // namespace tamberlo::winwindow
