// The end-confirmation dialog: asks whether to stop a running walk. Shown
// without being modal; the walk goes on behind it until OK is pressed.
#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tamberlo::window {

class TOKRightDlg : public QDialog {
 public:
  explicit TOKRightDlg(QWidget* parent = nullptr);

  // Calls |onAbortConfirmed| (the main window raises its run's stop and
  // enables its close button there), then closes.
  void OKBtnClick();
  // Closes; the run goes on.
  void CancelBtnClick();
  // Japanese (0, as stored) or English texts, chosen once at start.
  void SetLangNum(int langNum);
  // Shows the dialog centred on |owner| without making it modal.
  void ShowOver(QWidget* owner);

  std::function<void()> onAbortConfirmed;

  QPlainTextEdit* Memo1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void reject() override;

 private:
  void FitMemoFont();
};

}  // namespace tamberlo::window
