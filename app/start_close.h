// The main window's life: the start-up that fills it from the settings
// (FormCreate), the close that writes them back (FormCloseQuery,
// FormClose), the restart at exit, the language and theme choices with the
// relaunch that makes them take effect, and the notes files. Every step and
// its order is decided here; a front end implements the three small views
// (IStartUpView, ICloseView, IRelaunchView) with its widgets and binds its
// handlers to Session.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ask_user.h"
#include "app/last_access.h"
#include "app/results.h"
#include "app/settings.h"
#include "app/settings_paths.h"
#include "lastaccess/access_control.h"
#include "lastaccess/restart.h"

namespace tamberlo::app {

enum class FolderField { kSource, kDestination };

// Where the program file is and where its settings may be, as the program's
// start finds them.
struct ProgramPlaces {
  std::string executablePath;           // full path of the program file
  SettingsFolderCandidates candidates;  // where the settings may live
  std::string languageOverrideFile;     // the per-user language override store
};

// Chosen at start-up: Application_Path (with a trailing "/"), MyAppDataPath
// and IniFilePath.
struct SettingsPaths {
  std::string applicationPath, settingsFolder, iniFile;
};

// A left edge and a width.
struct HorizontalSpan {
  int left = 0;
  int width = 0;
};

// A folder field's drop-down list as the start-up leaves it: its items,
// the item selected (-1: none) and, when none is, the field's text.
struct HistoryShown {
  std::vector<std::string> items;
  int currentIndex = -1;
  std::string editText;
  bool operator==(const HistoryShown&) const = default;
};

// The left edge after the horizontal correction against the virtual
// desktop (the vertical position is never corrected).
int CorrectedLeft(int left, int width, int desktopLeft, int desktopWidth);

// The folder field after the start-up loaded its history file: |entries|
// (nothing: the file could not be read) with the field's |text| from the
// settings. No entry: an empty field; an empty text: entry 0 selected.
HistoryShown HistoryToShow(const std::optional<std::vector<std::string>>& entries, const std::string& text);

// What the start-up asks of the main window, in the order it asks.
class IStartUpView {
 public:
  virtual ~IStartUpView() = default;
  // The window's state before reading: ClickCount 0, the status font size
  // 8, the history limit kPathLstMax.
  virtual void ResetState() = 0;
  // Keeps the settings folder and file chosen.
  virtual void SetSettingsPaths(const SettingsPaths& paths) = 0;
  // Places the window by its outer frame (title bar and borders included);
  // returns the outer left edge and width it took (its minimum size applies).
  virtual HorizontalSpan PlaceWindow(int left, int top, int width, int height) = 0;
  // StyleNum := |styleNum|. 0 to 5: applies that theme's look and checks
  // its item alone; any other number applies nothing and checks no item.
  // False when the look could not be applied.
  virtual bool ApplyTheme(int styleNum) = 0;
  // The virtual desktop's left edge and width; nothing when unknown.
  virtual std::optional<HorizontalSpan> VirtualDesktop() const = 0;
  virtual void MoveWindowLeft(int left) = 0;
  // LangNum := |langNum|, with the captions and the language marks.
  virtual void ApplyLanguage(int langNum) = 0;
  // The folder texts, the and/or choice, the six boxes (a box that changes
  // runs its click reaction), the dates, the Extras toggles, the jobs.
  virtual void ApplySettings(const Settings& settings) = 0;
  // The capacity-check box's caption red, the first status panel cleared,
  // the window's caption |title|.
  virtual void FinishStartUp(std::string_view title) = 0;
  virtual std::string FolderText(FolderField field) const = 0;
  virtual void ShowHistory(FolderField field, const HistoryShown& history) = 0;
};

// What the close sequence asks of the main window.
class ICloseView {
 public:
  virtual ~ICloseView() = default;
  virtual int LangNum() const = 0;
  // Unticks the access-date box when it is ticked (its click reaction runs).
  virtual void UntickAccessDate() = 0;
  // Everything the settings file keeps, from the window and its controls.
  virtual Settings CollectSettings() const = 0;
  // The items of a folder field's drop-down list, entry 0 first.
  virtual std::vector<std::string> HistoryItems(FolderField field) const = 0;
};

// What the language and theme choices and the relaunch ask of the program.
class IRelaunchView {
 public:
  virtual ~IRelaunchView() = default;
  virtual int LangNum() const = 0;
  // The numbers the close saves; set just before a relaunch.
  virtual void KeepLangNum(int langNum) = 0;
  virtual void KeepStyleNum(int styleNum) = 0;
  // When a run is going: stops it as the abort does and runs |then| once
  // the run has finished. False, and nothing done, when none is going.
  virtual bool StopRunThen(std::function<void()> then) = 0;
  // Closes the main window through its close query and close sequence;
  // false when it stayed open.
  virtual bool CloseWindow() = 0;
  virtual void ReleaseInstanceLock() = 0;
  virtual void StartNewInstance() = 0;
  // The message loop ends once the running handler returns.
  virtual void EndMessageLoop() = 0;
};

class Session {
 public:
  // |lastAccess| is the window's state; |access| the last-access control
  // (its refresh gives the window the look of the setting's class).
  Session(IAskUser& ask, LastAccessState& lastAccess, lastaccess::IAccessControl& access, ProgramPlaces places);

  // The start-up sequence. A stored initial value that is no number ends
  // it after the settings are applied, with the error shown.
  void FormCreate(IStartUpView& view);
  // The close query: the initial value restored when it differs from the
  // start value. False keeps the window open.
  bool FormCloseQuery();
  // The close sequence: the access-date box unticked when a restart is
  // offered, the settings written (a failed write is shown and ends the
  // sequence), both histories saved, then the restart question and, on Yes,
  // the restart.
  void FormClose(ICloseView& view);

  // The language and theme choices: the choice kept, the message, the
  // relaunch. Choosing the language in force does nothing; choosing the
  // theme in force relaunches all the same.
  void LANG0Click(IRelaunchView& view);
  void LANG1Click(IRelaunchView& view);
  void ThemeExecute(IRelaunchView& view, int styleNum);  // Theme0Execute ... Theme5Execute
  // During a run: the run stops first. Then the window closes (through the
  // close sequence); once it has, the lock is released, the new instance
  // starts and the message loop ends.
  void Relaunch(IRelaunchView& view);

  const SettingsPaths& Paths() const { return paths_; }

 private:
  void LanguageChosen(IRelaunchView& view, int langNum, const char* code, const char* message);

  IAskUser& ask_;
  LastAccessState& lastAccess_;
  lastaccess::IAccessControl& access_;
  ProgramPlaces places_;
  SettingsPaths paths_;
};

// RestartComputer: asks |restarter| for the restart. Each failure's line is
// written with |writeLine|; when that write fails the restart ends there
// with an input/output error shown, else the lines are shown together as
// an error (the tool still exits).
void RestartComputer(lastaccess::IRestarter& restarter, const std::function<bool(const std::string&)>& writeLine,
                     IAskUser& ask);

// The notes the program carries for language |langNum| (the content of
// NotesFileName(langNum)).
std::string_view CarriedNotes(int langNum);
// Writes the carried notes files of both languages into |folder| where
// nothing stands at their names: a copy the user edited, and a link, are
// left as they are.
void InstallNotesFiles(const std::string& folder);

}  // namespace tamberlo::app
