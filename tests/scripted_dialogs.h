// Dialogs answered from a script, recording what was asked: the window's
// tests answer every box with these, without a screen.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/dialogs.h"

namespace tamberlo::window {

// Answers from a script and records what was asked (in the window's
// strings); for tests.
class ScriptedDialogs : public IDialogs {
 public:
  using IDialogs::AskSaveFile;
  using IDialogs::ChooseFolder;
  using IDialogs::Confirm;
  using IDialogs::ShowError;
  using IDialogs::ShowMessage;
  void ShowMessage(std::string_view utf8) override {
    const QString text = FromUtf8(utf8);
    messages << text;
    if (onMessage) onMessage(text);
  }
  bool Confirm(std::string_view utf8) override {
    const QString text = FromUtf8(utf8);
    confirmations << text;
    if (onConfirm) onConfirm(text);
    if (confirmAnswers.empty()) return true;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  void ShowError(std::string_view utf8) override { errors << FromUtf8(utf8); }
  std::optional<std::string> AskSaveFile(const app::SaveRequest& request) override {
    saveRequests.push_back({QString::fromStdString(request.startFolder), QString::fromStdString(request.defaultSuffix),
                            QString::fromStdString(request.filter)});
    if (!saveAnswer) return std::nullopt;
    return saveAnswer->toStdString();
  }
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startFolder) override {
    folderRequests << FromUtf8(title) << FromUtf8(startFolder);
    if (!folderAnswer) return std::nullopt;
    return folderAnswer->toStdString();
  }

  QStringList messages, confirmations, errors, folderRequests;
  std::deque<bool> confirmAnswers;  // empty: Yes
  std::vector<SaveRequest> saveRequests;
  std::optional<QString> saveAnswer, folderAnswer;
  std::function<void(const QString&)> onMessage;  // runs while the message is "on screen"
  std::function<void(const QString&)> onConfirm;  // runs while the question is "on screen"
};

}  // namespace tamberlo::window
