// The access-control switch on Windows: makes the main window follow the
// class of the last-access setting, switches it with confirmation or undo,
// and performs the restore and the restart at exit, as window/access_switch
// does in the Qt window; every decision is app/switch_looks.h's and
// app/last_access.h's.
#pragma once

#include <functional>
#include <string>

#include "app/switch_looks.h"
#include "lastaccess/access_control.h"
#include "lastaccess/restart.h"

namespace tamberlo::app {
class IDialogs;
}

namespace tamberlo::winwindow {

class TFrmTmbrl;
class TFrmOrgSet;

class AccessControl : public lastaccess::IAccessControl {
 public:
  struct Hooks {
    // Waits without processing messages (500 ms after every write).
    std::function<void(int milliseconds)> pause;
    // Writes one line to standard output; false when the write failed.
    std::function<bool(const std::string& line)> writeLine;
  };

  // The store is the window's (its LastAccess state reads and writes it).
  AccessControl(TFrmTmbrl& window, app::IDialogs& dialogs, lastaccess::IRestarter& restarter, Hooks hooks = {});
  ~AccessControl() override;
  AccessControl(const AccessControl&) = delete;
  AccessControl& operator=(const AccessControl&) = delete;

  void SetInitialValueDialog(TFrmOrgSet* dialog) { orgSet_ = dialog; }

  void RefreshAccessControlState(bool announce) override;
  bool FormCloseQuery() override;
  void RestartComputer() override;

  void Button5Click();
  void CheckBox1Click() { DateBoxClick(0); }
  void CheckBox2Click() { DateBoxClick(1); }
  void CheckBox3Click() { DateBoxClick(2); }
  void N1Click();

 private:
  void BindHandlers();
  // Shows what app/switch_looks.h decided.
  void ApplyLooks(const app::SwitchLooks& looks);
  void ApplyNote(app::NoteChange change);
  void DateBoxClick(int kind);

  TFrmTmbrl& w_;
  app::IDialogs& dialogs_;
  lastaccess::IRestarter& restarter_;
  Hooks hooks_;
  TFrmOrgSet* orgSet_ = nullptr;
};

}  // namespace tamberlo::winwindow
