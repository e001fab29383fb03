#include "app/start_close.h"

#include "app/history.h"
#include "app/ini_file.h"
#include "app/results.h"
#include "app/texts.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

namespace tamberlo::app {

int CorrectedLeft(int left, int width, int desktopLeft, int desktopWidth) {
  if (desktopLeft > left) return desktopLeft;
  if (left + width > desktopLeft + desktopWidth) return desktopLeft + desktopWidth - width;
  return left;
}

HistoryShown HistoryToShow(const std::optional<std::vector<std::string>>& entries, const std::string& text) {
  HistoryShown shown;
  if (!entries || entries->empty()) return shown;
  shown.items = *entries;
  if (text.empty()) {
    shown.currentIndex = 0;
  } else {
    shown.editText = text;
  }
  return shown;
}

Session::Session(IAskUser& ask, LastAccessState& lastAccess, lastaccess::IAccessControl& access, ProgramPlaces places)
    : ask_(ask), lastAccess_(lastAccess), access_(access), places_(std::move(places)) {}

void Session::FormCreate(IStartUpView& view) {
  // 1. State set before reading.
  view.ResetState();
  lastAccess_.Reset();

  // 2. Settings folder and file.
  const std::string& program = places_.executablePath;
  const std::size_t slash = program.find_last_of("/\\");
  const std::string programFolder = slash == std::string::npos ? std::string() : program.substr(0, slash);
  const std::string programName = slash == std::string::npos ? program : program.substr(slash + 1);
  paths_.applicationPath = programFolder + "/";
  paths_.settingsFolder = ChooseSettingsFolder(places_.candidates);
  paths_.iniFile = IniFilePathFor(paths_.settingsFolder, programName);
  view.SetSettingsPaths(paths_);
  InstallNotesFiles(paths_.settingsFolder);

  // 3 to 16. Read the settings file, then apply it in the sequence's order.
  const SettingsRead read = ReadSettings(IniFile(paths_.iniFile));
  const Settings& settings = read.settings;
  const HorizontalSpan placed = view.PlaceWindow(settings.left, settings.top, settings.width, settings.height);
  if (!view.ApplyTheme(settings.theme)) {
    ask_.ShowError("Style " + std::to_string(settings.theme) + " could not be applied");
  }
  if (const std::optional<HorizontalSpan> desktop = view.VirtualDesktop()) {
    view.MoveWindowLeft(CorrectedLeft(placed.left, placed.width, desktop->left, desktop->width));
  }
  const int langNum =
      ReadLanguageOverride(settings.lang, LanguageOverrideStore(places_.languageOverrideFile), places_.executablePath);
  view.ApplyLanguage(langNum);
  view.ApplySettings(settings);
  if (read.badInitialValue) {
    // A value that is no number ends the reading here.
    ask_.ShowError(Fill(texts::kNotAnInteger.For(langNum), {"0x" + *read.badInitialValue}));
    return;
  }
  lastAccess_.TakeStoredInitialValue(settings.initialValue);

  // 17 to 22.
  lastAccess_.ForgetStartValue();
  access_.RefreshAccessControlState(false);
  view.FinishStartUp(texts::kWindow.For(langNum));
  const std::pair<FolderField, const char*> histories[] = {{FolderField::kSource, kSourceHistoryName},
                                                           {FolderField::kDestination, kDestinationHistoryName}};
  for (const auto& [field, name] : histories) {
    view.ShowHistory(field, HistoryToShow(ReadHistoryFile(paths_.settingsFolder + "/" + name), view.FolderText(field)));
  }
}

bool Session::FormCloseQuery() { return access_.FormCloseQuery(); }

void Session::FormClose(ICloseView& view) {
  // When the machine is to restart with another value, the access-date box
  // is saved unticked (its click reaction runs); without a restart it stays.
  if (lastAccess_.AccessDateSavedUnticked()) view.UntickAccessDate();
  try {
    IniFile ini(paths_.iniFile);
    // An initial value that never came from a readable store or the dialog
    // is no value: the stored one stays as it is.
    WriteSettings(ini, view.CollectSettings(), lastAccess_.InitialValueToSave());
  } catch (const IniWriteError& e) {
    // Shown, and the window still closes: the user is not kept in a window
    // that cannot be closed.
    ask_.ShowError(e.what());
    return;
  }
  // A history file that cannot be written is no reason to stop: the other
  // one and the restart still follow.
  WriteHistoryFile(paths_.settingsFolder + "/" + kSourceHistoryName, view.HistoryItems(FolderField::kSource));
  WriteHistoryFile(paths_.settingsFolder + "/" + kDestinationHistoryName, view.HistoryItems(FolderField::kDestination));

  // The stored value affects nothing until the machine restarts: a restart
  // is offered only when this run changed the store, and happens on Yes.
  if (lastAccess_.RestartOffered() && ask_.Confirm(texts::kRestartQuestion.For(view.LangNum()))) {
    access_.RestartComputer();
  }
}

void Session::LanguageChosen(IRelaunchView& view, int langNum, const char* code, const char* message) {
  if (view.LangNum() == langNum) return;
  // A store that cannot be written changes nothing else: the settings file
  // still saves the language.
  LanguageOverrideStore(places_.languageOverrideFile).Write(places_.executablePath, code);
  view.KeepLangNum(langNum);
  ask_.ShowMessage(message);
  Relaunch(view);
}

void Session::LANG0Click(IRelaunchView& view) { LanguageChosen(view, 0, "JPN", texts::kLanguageToJapanese); }

void Session::LANG1Click(IRelaunchView& view) { LanguageChosen(view, 1, "ENU", texts::kLanguageToEnglish); }

void Session::ThemeExecute(IRelaunchView& view, int styleNum) {
  view.KeepStyleNum(styleNum);
  ask_.ShowMessage(texts::kThemeChanged.For(view.LangNum()));
  Relaunch(view);
}

void Session::Relaunch(IRelaunchView& view) {
  // Chosen during a run: the run stops as an abort does, then the window
  // closes through its close sequence and the new instance starts.
  if (view.StopRunThen([this, &view] { Relaunch(view); })) return;
  if (!view.CloseWindow()) return;  // the close was refused or waits for a run to stop
  view.ReleaseInstanceLock();
  view.StartNewInstance();
  view.EndMessageLoop();
}

void RestartComputer(lastaccess::IRestarter& restarter, const std::function<bool(const std::string&)>& writeLine,
                     IAskUser& ask) {
  const std::vector<std::string> lines = lastaccess::FailureLines(restarter.Reboot());
  if (lines.empty()) return;
  std::string shown;
  for (const std::string& line : lines) {
    if (!writeLine(line)) {
      ask.ShowError("I/O error 105: " + line);
      return;
    }
    if (!shown.empty()) shown += "\n";
    shown += line;
  }
  // The tool still exits; the user sees why the computer does not restart.
  ask.ShowError(shown);
}

void InstallNotesFiles(const std::string& folder) {
  platform::DirHandle dir = platform::OpenDirPath(folder);
  if (!dir.Valid()) return;
  for (int langNum : {0, 1}) {
    const char* name = NotesFileName(langNum);
    platform::EntryProbe probe;
    if (platform::ProbeEntryAt(dir, name, probe) != 0 || probe.exists) continue;
    // Not installed is no error: the notes viewer says so when it is asked.
    platform::WriteWholeFile(platform::JoinPath(folder, name), CarriedNotes(langNum), 0644);
  }
}

}  // namespace tamberlo::app
