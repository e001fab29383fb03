// The main window's run side on Windows (winwindow/run_panel.h).
#include "winwindow/run_panel.h"

namespace tamberlo::winwindow {

class RunPanel::Impl {};

RunPanel::RunPanel(TFrmTmbrl&, Win32Dialogs&) : impl_(std::make_unique<Impl>()) {}
RunPanel::~RunPanel() = default;
void RunPanel::Button1Click() {}
void RunPanel::Button6Click() {}
void RunPanel::Button3Click() {}
void RunPanel::Button4Click() {}
void RunPanel::Button2Click() {}
void RunPanel::HistogramItemClick() {}
void RunPanel::SinceLastItemClick() {}
void RunPanel::AuditItemClick() {}
bool RunPanel::Running() const { return false; }
void RunPanel::StopRunThen(std::function<void()> then) {
  if (then) then();
}
std::optional<LRESULT> RunPanel::OnNotify(NMHDR*) { return std::nullopt; }

}  // namespace tamberlo::winwindow
