// Every message box, confirmation, save dialog and folder chooser of the
// program goes through this interface, so that tests can answer them
// without a screen.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/ask_user.h"

class QDialog;
class QWidget;

namespace tamberlo::window {

struct SaveRequest {
  QString startFolder;
  QString defaultSuffix;  // added to a name typed without one
  QString filter;         // e.g. "Txtファイル(*.txt)"
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Plain message: the text, one OK button, no icon, titled with the
  // application title, centred on the screen. Returns when closed.
  virtual void ShowMessage(const QString& text) = 0;
  // Confirmation: question icon, Yes and No, No preselected. False only
  // for No; every other way of closing counts as Yes.
  virtual bool Confirm(const QString& text) = 0;
  // The platform's error box (stop icon, OK).
  virtual void ShowError(const QString& text) = 0;
  // Save dialog with overwrite question. The chosen full path, or nothing.
  virtual std::optional<QString> AskSaveFile(const SaveRequest& request) = 0;
  // Folder chooser below |startFolder| (or the whole file system when it
  // does not exist). The chosen folder, or nothing.
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& startFolder) = 0;
};

// Copies the notes files carried in the program into |folder| where they
// are missing there; a copy the user edited is never replaced.
void InstallNotesFiles(const QString& folder);

// The real dialogs, with Qt widgets.
class QtDialogs : public IDialogs {
 public:
  explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  // The language of the boxes' own words (0 Japanese, else English); the
  // program's forms take theirs at start.
  void SetLangNum(int langNum) { langNum_ = langNum; }
  void ShowMessage(const QString& text) override;
  bool Confirm(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> AskSaveFile(const SaveRequest& request) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& startFolder) override;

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

// The application layer's questions, asked with these dialogs.
class DialogsAsk : public app::IAskUser {
 public:
  explicit DialogsAsk(IDialogs& dialogs) : dialogs_(dialogs) {}
  void ShowMessage(std::string_view text) override { dialogs_.ShowMessage(FromUtf8(text)); }
  bool Confirm(std::string_view text) override { return dialogs_.Confirm(FromUtf8(text)); }
  void ShowError(std::string_view text) override { dialogs_.ShowError(FromUtf8(text)); }

 private:
  static QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  IDialogs& dialogs_;
};

}  // namespace tamberlo::window
