// Dialogs answered from a script, recording what was asked: the window's
// tests answer every box with these, without a screen.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "window/dialogs.h"

namespace tamberlo::window {

// Answers from a script and records what was asked; for tests.
class ScriptedDialogs : public IDialogs {
 public:
  void ShowMessage(const QString& text) override {
    messages << text;
    if (onMessage) onMessage(text);
  }
  bool Confirm(const QString& text) override {
    confirmations << text;
    if (onConfirm) onConfirm(text);
    if (confirmAnswers.empty()) return true;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  void ShowError(const QString& text) override { errors << text; }
  std::optional<QString> AskSaveFile(const SaveRequest& request) override {
    saveRequests.push_back(request);
    return saveAnswer;
  }
  std::optional<QString> ChooseFolder(const QString& title, const QString& startFolder) override {
    folderRequests << title << startFolder;
    return folderAnswer;
  }

  QStringList messages, confirmations, errors, folderRequests;
  std::deque<bool> confirmAnswers;  // empty: Yes
  std::vector<SaveRequest> saveRequests;
  std::optional<QString> saveAnswer, folderAnswer;
  std::function<void(const QString&)> onMessage;  // runs while the message is "on screen"
  std::function<void(const QString&)> onConfirm;  // runs while the question is "on screen"
};

}  // namespace tamberlo::window
