// The main window FrmTmbrl on Windows, with Win32 and the common controls.
// It holds the controls and the window's state; its handlers read controls
// into plain values, call the application layer, and show what it returns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/audit.h"
#include "app/fit.h"
#include "app/last_access.h"
#include "app/layout.h"
#include "app/problem_reason.h"
#include "app/settings.h"
#include "app/texts.h"
#include "engine/conditions.h"
#include "engine/run_stop.h"
#include "lastaccess/last_access_setting.h"

namespace tamberlo::winwindow {

class Win32Dialogs;
class TOKRightDlg;
class RunPanel;
class FolderFields;

// Point size of the status bar font (FormResize sets it from the pixels
// per inch: 8 above 120, else 11).
extern int StatusFontSize;

// The pop-up menus' item ids (WM_COMMAND from a menu).
enum MenuItem : UINT {
  kN1Item = 40001,
  kLang0Item,
  kLang1Item,
  kTheme0Item,  // ... kTheme0Item + 5
  kHistogramItem = kTheme0Item + 6,
  kFreeSpaceItem,  // checkable: a capacity check also weighs the free space
  kSinceLastItem,
  kRecordRunsItem,  // checkable: a copy with no problem is recorded for its pair
  kAuditItem,
  kSkipSameItem,  // checkable: IRunConditions::SkipSame
  kVerifyItem,    // checkable: IRunConditions::Verify
  kVersionItem,   // the program's version, a line of the menu
};

class TFrmTmbrl {
 public:
  TFrmTmbrl(Win32Dialogs& dialogs, lastaccess::ILastAccessStore& lastAccessStore);
  ~TFrmTmbrl();
  TFrmTmbrl(const TFrmTmbrl&) = delete;
  TFrmTmbrl& operator=(const TFrmTmbrl&) = delete;

  // Creates the window and its controls (hidden).
  bool Create(HINSTANCE instance);
  HWND Handle() const { return Form; }
  // One message through the window's dialog navigation (Tab, Enter, mnemonics):
  // true when it was handled.
  bool PreTranslate(MSG& message);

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
  void HistogramItemClick();
  void SinceLastItemClick();
  void AuditItemClick();
  void FormResize();

  // Applies the captions of |langNum| (0 Japanese, else English).
  void SetLangNum(int langNum);
  // The end-confirmation dialog: its OK raises AbortFlag and enables BitBtn1.
  void SetAbortDialog(TOKRightDlg* dialog);
  bool Running() const;
  // Stops the running walk as the abort does, then runs |then| once the
  // run has finished (at once when none runs).
  void StopRunThen(std::function<void()> then);

  // Hooks the shell sets: the close query (false keeps the window open),
  // the close sequence, the language and theme items, the access switch's
  // controls (Button5, CheckBox1 to 3, N1), and a second start's hand-over.
  std::function<bool()> closeQuery;
  std::function<void()> closeHandler;
  std::function<void(int langNum)> onLanguageItem;  // LANG0 / LANG1
  std::function<void(int styleNum)> onThemeItem;    // Theme0 ... Theme5
  std::function<void()> onButton5Click;
  std::function<void(int kind)> onDateBoxClick;  // 0 accessed, 1 modified, 2 created
  std::function<void()> onN1Click;

  // The settings the controls hold, as the Qt window applies and collects them.
  void ApplySettings(const app::Settings& settings);
  app::Settings CollectSettings() const;
  // The outer frame's place and size in pixels (the settings keep 96-dpi units;
  // the shell converts).
  void SetOuterGeometry(int left, int top, int width, int height);
  RECT OuterRect() const;

  // JvRadioGroup1's item index: 0 "and function", 1 "or function", -1 none.
  int RadioItemIndex() const;
  void SetRadioItemIndex(int index);
  std::wstring StatusPanelText(int panel) const;
  // Repaints every control with the theme now in force.
  void ThemeChanged();

  // The run side (Tree Copy, Stop, the lists), made by Create.
  RunPanel* Panel() const { return runPanel_.get(); }
  FolderFields& Fields() { return *fields_; }
  TOKRightDlg* AbortDialog() const { return abortDialog_; }
  // A check mark of the menus (kFreeSpaceItem, kRecordRunsItem, kSkipSameItem,
  // kVerifyItem, the language and theme items).
  bool ItemChecked(UINT item) const;
  // The files a copy writes at once, as the settings file says (0: the walk chooses).
  int CopyJobs() const { return jobs_; }
  // Every control's font, and the captions shrunk to fit (after a caption
  // or the pixels per inch changed).
  void FitCaptions();
  // A control's hint (shown only in English).
  void SetHint(HWND control, std::string_view utf8);
  std::wstring HintOf(HWND control) const;
  void SetStatusPanelText(int panel, std::wstring_view text);
  // Applies StatusFontSize to the status bar font.
  void ApplyStatusFont();
  // A folder field's drop-down list (|source|: ComboBox1), entry 0 first.
  std::vector<std::string> HistoryItems(bool source) const;
  void SetHistory(bool source, const std::vector<std::string>& items, int currentIndex);
  // Pumps the window's messages until |milliseconds| have passed.
  void DelayWithMessages(std::uint32_t milliseconds);
  // The window's pixels per inch (96: the layout's own units).
  int Dpi() const { return dpi_; }
  // Closing the window ends the message loop (PostQuitMessage).
  bool quitOnClose = true;

  // State of the window.
  int LangNum = 0;
  int StyleNum = 0;
  std::int64_t TotalSizeNum = 0;
  std::int32_t ClickCount = 0;
  engine::RunStop AbortFlag;
  app::LastAccessState LastAccess;
  std::string MyAppDataPath, Application_Path, IniFilePath;  // UTF-8

  // Controls, by their names (window handles; menus and items by handle and id).
  HWND Form = nullptr;
  HWND Label2 = nullptr;
  HWND Button5 = nullptr;
  HWND Button2 = nullptr;
  HWND Button3 = nullptr;
  HWND Button4 = nullptr;
  HWND BitBtn1 = nullptr;
  HWND JvListBox1 = nullptr;  // owner-data list view
  HWND Memo1 = nullptr;
  HWND Label3 = nullptr;
  HWND ComboBox1 = nullptr;
  HWND SpeedButton1 = nullptr;
  HWND SpeedButton3 = nullptr;
  HWND Label1 = nullptr;
  HWND ComboBox2 = nullptr;
  HWND SpeedButton2 = nullptr;
  HWND SpeedButton4 = nullptr;
  HWND JvCheckBox1 = nullptr;
  HWND JvRadioGroup1 = nullptr;
  HWND RadioItems[2] = {};
  HWND CheckBox4 = nullptr;
  HWND CheckBox6 = nullptr;
  HWND CheckBox5 = nullptr;
  HWND Button1 = nullptr;
  HWND Button6 = nullptr;
  HWND CheckBox1 = nullptr;
  HWND DateTimePicker1 = nullptr;
  HWND CheckBox2 = nullptr;
  HWND DateTimePicker2 = nullptr;
  HWND CheckBox3 = nullptr;
  HWND DateTimePicker3 = nullptr;
  HWND JvStatusBar1 = nullptr;
  HMENU PopupMenu1 = nullptr;
  HMENU PopupMenu2 = nullptr;
  HMENU N3 = nullptr;      // the theme submenu
  HMENU Extras = nullptr;  // the Extras submenu

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(HINSTANCE instance);
  void CreateMenus();
  HWND MakeControl(const wchar_t* className, const char* name, DWORD style, DWORD exStyle = 0, int id = 0);
  void OnCommand(HWND control, int code, int id);
  void OnMenuItem(UINT item);
  void OnContextMenu(HWND clicked, LPARAM at);
  void OnClose();
  void UpdateMenuMarks();
  std::optional<LRESULT> ControlColour(UINT message, WPARAM wParam, LPARAM lParam);
  void Layout();
  HFONT Font(int pixels, bool bold);
  void FreeFonts();
  int Scaled(int units) const { return MulDiv(units, dpi_, 96); }
  void SetBoxChecked(HWND box, bool checked);
  void Browse(bool source, bool below, const app::Text& title);
  void SetCheckBoxWrap();
  void UpdateHints();

  struct Placed {
    HWND control;
    const app::layout::ControlPlace* place;
  };
  struct Hint {
    HWND control;
    std::wstring text;
  };

  Win32Dialogs& dialogs_;
  TOKRightDlg* abortDialog_ = nullptr;
  std::unique_ptr<RunPanel> runPanel_;
  std::unique_ptr<FolderFields> fields_;
  std::vector<Placed> placed_;
  std::vector<std::pair<std::pair<int, bool>, HFONT>> fonts_;  // by pixels and weight
  HFONT statusFont_ = nullptr;
  int appliedStatusFontSize_ = 0;
  HWND tooltip_ = nullptr;
  HICON closeGlyph_ = nullptr;  // BitBtn1's
  std::vector<Hint> hints_;
  int dpi_ = 96;
  int jobs_ = 0;
  bool closing_ = false;
  std::optional<bool> freeSpaceStored_, recordRunsStored_;
  bool skipSameHeld_ = false, verifyHeld_ = false;  // the settings file holds the key
};

}  // namespace tamberlo::winwindow
