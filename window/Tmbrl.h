// The main window FrmTmbrl. It holds the controls and the window's state;
// its handlers read controls into plain values, call the engine and the
// other subsystems, and show the results.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/audit.h"
#include "app/fit.h"
#include "app/histogram.h"
#include "app/last_access.h"
#include "app/layout.h"
#include "app/problem_reason.h"
#include "app/settings.h"
#include "app/texts.h"
#include "engine/conditions.h"
#include "engine/run_stop.h"
#include "window/dialogs.h"
#include "window/processed_list.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTableView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace tamberlo::window {

class TOKRightDlg;

class WalkBridge;
class FolderFields;

// The short date format of the user's locale, with a four-digit year: the
// form of the dates in the settings file.
QString StoredDateFormat();

// Point size of the status bar font (set by FormResize from the screen's
// pixels per inch).
extern int StatusFontSize;

class TFrmTmbrl : public QWidget {
 public:
  TFrmTmbrl(IDialogs& dialogs, lastaccess::ILastAccessStore& lastAccessStore, QWidget* parent = nullptr);
  ~TFrmTmbrl() override;

  // Handlers.
  void Button1Click();  // Tree Copy
  void Button6Click();  // abort
  void Button3Click();  // switch between the processed list and the long-name list
  void Button4Click();  // save the long-name list
  void Button2Click();  // notes on file attributes, every other click
  void SpeedButton1Click();  // browse below the source field's folder
  void SpeedButton2Click();  // browse below the destination field's folder
  void SpeedButton3Click();  // browse anywhere for the source
  void SpeedButton4Click();  // browse anywhere for the destination
  void HideLongNameList();
  // Extras: opens the date histogram of the source folder.
  void HistogramItemClick();
  // Extras: the modified-date picker to the day of the pair's last
  // successful copy, its box ticked; a message when none is recorded.
  void SinceLastItemClick();
  // Extras: saves the audit of the last run's selection as a CSV file.
  void AuditItemClick();
  // The record file of successful copies (in the settings folder).
  std::string LastRunFile() const;
  // The second status panel after a capacity check that weighed the free
  // space.
  void ShowFit(const app::FitReport& report);
  // Sets |day| into the picker of |kind| and ticks its box (a bar clicked
  // in the histogram).
  void PickDay(app::DateKind kind, const app::CalendarDay& day);
  void JvListBox1Change();
  void FitListRows();   // the rows' height, from the list's font
  void FitListWidth();  // the column's width, from the longest entry
  void FormResize();
  void DelayWithMessages(std::uint32_t milliseconds);

  // Applies the captions of |langNum| (0 Japanese, else English).
  void SetLangNum(int langNum);
  // Applies StatusFontSize to the status bar font.
  void ApplyStatusFont();
  void SetAbortDialog(TOKRightDlg* dialog);
  // How often a walk lets waiting work run, in milliseconds (0: after every
  // entry). Between passes nothing can change the run, so the results are
  // the same; the default keeps the window responsive at little cost.
  void SetWalkPumpInterval(int milliseconds) { pumpIntervalMs_ = milliseconds; }
  // Files a copy run writes at once (0: the processors, at least 2).
  void SetCopyJobs(int jobs) { copyJobs_ = jobs > 0 ? static_cast<unsigned>(jobs) : 0; }
  // From the walk's start to the run's last step (the end report and the
  // continue question included).
  bool Running() const { return inRun_; }
  // Stops the running walk as the abort does (after the current entry, with
  // its end report), then runs |then| once the run has finished.
  void StopRunThen(std::function<void()> then);

  // The close query (false keeps the window open) and the close sequence,
  // provided by the shell.
  std::function<bool()> closeQuery;
  std::function<void()> closeHandler;

  // The settings the controls hold: the folder texts, the and/or choice,
  // the six boxes (each box that changes runs its click reaction) and the
  // three dates (their defaults where a stored one is empty or unreadable;
  // none when the reading stopped before them).
  void ApplySettings(const app::Settings& settings);
  // Everything the close sequence writes, from the window and its controls.
  app::Settings CollectSettings() const;

  // The window's place and size as the settings file keeps them: the outer
  // frame, title bar and borders included, as on every system. Until the
  // window manager has framed the window its frame is not known: the size
  // asked for is then applied again as soon as it is.
  void SetOuterGeometry(int left, int top, int width, int height);
  QSize OuterSize() const;

  // JvRadioGroup1's item index: 0 "and function", 1 "or function", -1 none.
  int RadioItemIndex() const;
  void SetRadioItemIndex(int index);
  QString StatusPanelText(int panel) const;
  // The copy is written and being flushed to the device (second panel,
  // until the run ends).
  void ShowFlushing();
  ProcessedListModel& ProcessedList() { return processed_; }
  FolderFields& Fields() { return *fields_; }

  // State of the window.
  int LangNum = 0;
  int StyleNum = 0;
  std::int64_t TotalSizeNum = 0;
  std::int32_t ClickCount = 0;
  // The stop of the window's run: raised by the end-confirmation dialog's
  // OK and by closing during the run.
  engine::RunStop AbortFlag;
  // The last-access state (OrgNDisLAUpd, CrntNDisLAUpd, their flags,
  // PCShutDownFlg) and its decisions.
  app::LastAccessState LastAccess;
  QString MyAppDataPath, Application_Path, IniFilePath;

  // Controls, by their names.
  QLabel* Label2;
  QPushButton* Button5;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* BitBtn1;
  QTableView* JvListBox1;
  QPlainTextEdit* Memo1;
  QLabel* Label3;
  QComboBox* ComboBox1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton3;
  QLabel* Label1;
  QComboBox* ComboBox2;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton4;
  QCheckBox* JvCheckBox1;
  QGroupBox* JvRadioGroup1;
  QRadioButton* RadioItems[2];
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox6;
  QCheckBox* CheckBox5;
  QPushButton* Button1;
  QPushButton* Button6;
  QCheckBox* CheckBox1;
  QDateEdit* DateTimePicker1;
  QCheckBox* CheckBox2;
  QDateEdit* DateTimePicker2;
  QCheckBox* CheckBox3;
  QDateEdit* DateTimePicker3;
  QStatusBar* JvStatusBar1;
  QLabel* StatusPanels[2];
  QMenu* PopupMenu1;
  QAction* N1;
  QMenu* PopupMenu2;
  QAction* LANG0;
  QAction* LANG1;
  QAction* N2;
  QMenu* N3;
  QAction* Theme[6];
  // The Extras submenu (after the theme submenu).
  QMenu* Extras;
  QAction* HistogramItem;
  QAction* FreeSpaceItem;  // checkable: a capacity check also weighs the free space
  QAction* SinceLastItem;  // selects by the pair's last successful copy (app::SinceLastSuccessDates)
  QAction* RecordRunsItem;  // checkable: a copy with no problem is recorded for its pair
  QAction* AuditItem;       // saves the last run's selection audit (enabled after a run)
  QAction* SkipSameAction = nullptr;  // Extras: IRunConditions::SkipSame
  QAction* VerifyAction = nullptr;    // Extras: IRunConditions::Verify

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchored {
    QWidget* widget;
    const app::layout::ControlPlace* place;
  };

  void CreateControls();
  void CreateTopRow();
  void CreateResultArea();
  void CreateFolderRows();
  void CreateConditions();
  void CreateStatusBar();
  void CreateMenus();
  void BindHandlers();
  // Places |widget| as app::layout has the control of its name.
  void Place(QWidget* widget);
  void ApplyAnchors(const QSize& client);
  void FitCaptions();
  void ApplyPending(bool final);
  void WriteFigures();
  void FinishRun();
  void EndWalk();
  void Browse(QComboBox* field, bool below, const app::Text& title);

  friend class WalkBridge;    // the walk's sink and conditions, over this window
  friend class TreeCopyView;  // what the Tree Copy command shows
  void AddProcessed(std::string_view sourcePath, std::uint64_t size);
  void MarkAlreadyThere();
  // Adds the copy toggles to |extras|; their states go to the settings
  // file's Extras section.
  void AddCopyToggles(QMenu* extras);
  void AddLongName(std::string_view line);
  void LastProblemReason(int error);
  void ShowProblemReason();
  void SetCaption(std::string_view caption);
  void ProcessMessages();
  engine::DateConditions Dates() const;

  IDialogs& dialogs_;
  app::IAskUser& ask_;  // the dialogs, as the application layer asks
  FolderFields* fields_ = nullptr;
  TOKRightDlg* abortDialog_ = nullptr;
  ProcessedListModel processed_;
  QButtonGroup* radioGroup_;
  QActionGroup* themeGroup_;
  std::vector<Anchored> anchored_;
  bool running_ = false;  // the walk is running
  bool inRun_ = false;    // steps 5 to 10 of the command: Tree Copy stays disabled
  bool closeRequested_ = false;
  std::function<void()> afterRun_;
  // Applies the outer size asked for and the outer minimum with the frame
  // known now; once the window is framed they are final.
  void ApplyFrame();
  bool minimumSet_ = false;
  std::optional<QSize> outerWanted_;  // an outer size waiting for the frame
  QSize clientApplied_;               // the client size it was last applied as
  int pumpIntervalMs_ = 10;
  unsigned copyJobs_ = 0;
  bool skipSameHeld_ = false, verifyHeld_ = false;  // the settings file holds the key
  std::uint64_t lastPump_ = 0;  // tick count of the last pass of the event loop during a walk
  QElapsedTimer refreshTimer_;
  mutable engine::DateConditions dates_;
  mutable bool datesDirty_ = true;
  int appliedStatusFontSize_ = 0;
  bool panel0Pending_ = false;
  bool flushNoticeShown_ = false;  // the second panel says the copy is being flushed
  QString noticeBeforeFlush_;
  std::string pendingCaption_;
  bool captionPending_ = false;
  std::optional<bool> freeSpaceStored_;  // the Extras keys, once read or set
  std::optional<bool> recordRunsStored_;
  // The long-name lines of the run, by their first block in Memo1.
  app::ProblemLines problems_;
  // Every file the last run judged, for AuditItem (kept on disk).
  app::KeptAudit audit_;
};

}  // namespace tamberlo::window
