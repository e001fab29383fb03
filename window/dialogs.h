// The window's dialogs: app::IDialogs with the window's strings, and the
// real dialogs with Qt widgets. Every message box, confirmation, save dialog
// and folder chooser of the program goes through app::IDialogs, so that
// tests can answer them without a screen.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ask_user.h"

class QDialog;
class QWidget;

namespace tamberlo::window {

// A save request in the window's strings (see app::SaveRequest).
struct SaveRequest {
  QString startFolder;
  QString defaultSuffix;  // added to a name typed without one
  QString filter;         // e.g. "Txtファイル(*.txt)"
};

// The application layer's dialogs (app::IDialogs, UTF-8) with the window's
// strings: what a dialog implements is app::IDialogs; these overloads only
// convert.
class IDialogs : public app::IDialogs {
 public:
  using app::IDialogs::AskSaveFile;
  using app::IDialogs::ChooseFolder;
  using app::IDialogs::Confirm;
  using app::IDialogs::ShowError;
  using app::IDialogs::ShowMessage;
  void ShowMessage(const QString& text) { ShowMessage(std::string_view(text.toStdString())); }
  bool Confirm(const QString& text) { return Confirm(std::string_view(text.toStdString())); }
  void ShowError(const QString& text) { ShowError(std::string_view(text.toStdString())); }
  // A literal is UTF-8, as the application layer's texts are.
  void ShowMessage(const char* text) { ShowMessage(std::string_view(text)); }
  bool Confirm(const char* text) { return Confirm(std::string_view(text)); }
  void ShowError(const char* text) { ShowError(std::string_view(text)); }
  std::optional<QString> AskSaveFile(const SaveRequest& request);
  std::optional<QString> ChooseFolder(const QString& title, const QString& startFolder);

  static QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
};

// Copies the notes files carried in the program into |folder| where they
// are missing there (app::InstallNotesFiles).
void InstallNotesFiles(const QString& folder);

// The real dialogs, with Qt widgets.
class QtDialogs : public IDialogs {
 public:
  explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  // The language of the boxes' own words (0 Japanese, else English); the
  // program's forms take theirs at start.
  void SetLangNum(int langNum) { langNum_ = langNum; }
  using IDialogs::AskSaveFile;
  using IDialogs::ChooseFolder;
  using IDialogs::Confirm;
  using IDialogs::ShowError;
  using IDialogs::ShowMessage;
  void ShowMessage(std::string_view text) override;
  bool Confirm(std::string_view text) override;
  void ShowError(std::string_view text) override;
  std::optional<std::string> AskSaveFile(const app::SaveRequest& request) override;
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startFolder) override;

  // Nobody is there to answer any more (the session is ending): the boxes
  // up now are answered by their safe default as soon as their handler
  // runs again, and every later one at once, without being shown. A message
  // or an error counts as read, a confirmation as No (their texts go to
  // standard error), a chooser or save dialog as cancelled.
  void AnswerByDefault();
  bool AnsweringByDefault() const { return answerByDefault_; }

 private:
  // Runs |dialog| modally; |answerDefault| closes it with its safe default.
  int Run(QDialog& dialog, std::function<void()> answerDefault);

  QWidget* owner_;
  int langNum_ = 0;
  bool answerByDefault_ = false;
  std::vector<std::function<void()>> upNow_;  // how to answer each box up, innermost last
};

}  // namespace tamberlo::window
