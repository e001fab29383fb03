// The initial-value dialog: lets the user choose the value of the
// last-access setting that is restored when the tool is done.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace tamberlo::window {

class IDialogs;
class TFrmTmbrl;

class TFrmOrgSet : public QDialog {
 public:
  TFrmOrgSet(TFrmTmbrl& main, IDialogs& dialogs, QWidget* parent = nullptr);

  void SetLangNum(int langNum);
  void FormShow();
  void BitBtn1Click();  // OK
  void BitBtn2Click();  // Cancel

  std::uint32_t OldNDisLAUpd = 0;
  QLabel* Label1;
  QLabel* Label4;
  QComboBox* ComboBox1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;       // Escape presses Cancel
  void closeEvent(QCloseEvent* event) override;  // the close box only hides

 private:
  TFrmTmbrl& main_;
  IDialogs& dialogs_;
};

}  // namespace tamberlo::window
