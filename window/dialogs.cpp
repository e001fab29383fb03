#include "window/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

namespace tamberlo::window {
namespace {

void CentreOnScreen(QWidget* box, QWidget* owner) {
  box->adjustSize();
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
}

int RunBox(QMessageBox& box, QWidget* owner) {
  box.setWindowTitle(QApplication::applicationName());
  box.setTextFormat(Qt::PlainText);
  box.show();
  CentreOnScreen(&box, owner);
  return box.exec();
}

QString Plain(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace

void QtDialogs::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString(), Plain(text), QMessageBox::Ok, owner_);
  RunBox(box, owner_);
}

bool QtDialogs::Confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, QString(), Plain(text), QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return RunBox(box, owner_) != QMessageBox::No;
}

void QtDialogs::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString(), Plain(text), QMessageBox::Ok, owner_);
  RunBox(box, owner_);
}

std::optional<QString> QtDialogs::AskSaveFile(const SaveRequest& request) {
  QFileDialog dialog(owner_, QString(), request.startFolder, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::ChooseFolder(const QString& title, const QString& startFolder) {
  QString chosen = QFileDialog::getExistingDirectory(owner_, title, startFolder,
                                                     QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace tamberlo::window
