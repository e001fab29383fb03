// What the start-up and close sequences ask of the last-access control.
// The window's switch plugs in here (window::AccessControl); NoAccessControl
// is a control that does nothing.
#pragma once

namespace tamberlo::lastaccess {

class IAccessControl {
 public:
  virtual ~IAccessControl() = default;
  // Reads the setting and gives the window the look of its class.
  virtual void RefreshAccessControlState(bool announce) = 0;
  // The close query: restores the initial value when it differs from the
  // start value. False keeps the window open (a failed write is shown and
  // the close goes on).
  virtual bool FormCloseQuery() = 0;
  // Restarts the computer (after the close sequence told the user).
  virtual void RestartComputer() = 0;
};

class NoAccessControl : public IAccessControl {
 public:
  void RefreshAccessControlState(bool) override {}
  bool FormCloseQuery() override { return true; }
  void RestartComputer() override {}
};

}  // namespace tamberlo::lastaccess
