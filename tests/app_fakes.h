// Fakes for the application layer's tests: a last-access store held in
// memory, a user who answers from a script, a view that records a run.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ask_user.h"
#include "app/tree_copy.h"
#include "lastaccess/last_access_setting.h"

namespace tamberlo::test {

class FakeStore : public lastaccess::ILastAccessStore {
 public:
  lastaccess::ReadOutcome read;  // kNotAvailable unless set
  bool failWrites = false;
  bool openable = true;
  std::vector<std::uint32_t> writes;

  lastaccess::ReadOutcome Read() override { return read; }
  lastaccess::WriteOutcome Write(std::uint32_t value) override {
    if (!openable) return {};
    if (failWrites) return {lastaccess::WriteOutcome::kError, "NtfsDisableLastAccessUpdate: failed"};
    writes.push_back(value);
    read = {lastaccess::ReadOutcome::kValue, value, {}};
    return {lastaccess::WriteOutcome::kWritten, {}};
  }
  // As the real stores: a store that cannot be opened cannot be written.
  bool Writable() const override { return openable; }
  void Holds(std::uint32_t value) { read = {lastaccess::ReadOutcome::kValue, value, {}}; }
};

class ScriptedAsk : public app::IAskUser {
 public:
  std::vector<std::string> messages, confirmations, errors;
  std::deque<bool> answers;  // empty: Yes

  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool Confirm(std::string_view text) override {
    confirmations.emplace_back(text);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
};

// Records the calls of a run in order.
class RecordingView : public app::ITreeCopyView {
 public:
  bool capacityCheck = false, accessDate = false, closing = false, takesRun = true;
  std::size_t longNames = 0;  // set by the test's sink
  std::vector<std::string> calls;
  std::vector<std::string> shown;

  void BeginCommand() override { calls.push_back("begin"); }
  void ShowCheckFailure(std::string_view text) override {
    calls.push_back("check failed");
    shown.emplace_back(text);
  }
  bool BeginWalk() override {
    calls.push_back("walk");
    return takesRun;
  }
  void EndWalk() override { calls.push_back("walked"); }
  bool CloseRequested() const override { return closing; }
  bool CapacityCheck() const override { return capacityCheck; }
  bool AccessDateTicked() const override { return accessDate; }
  bool LongNameListEmpty() const override { return longNames == 0; }
  void ShowEndReport(std::string_view text) override {
    calls.push_back("report");
    shown.emplace_back(text);
  }
  void SetIdleCaption(std::string_view caption) override { calls.push_back("caption " + std::string(caption)); }
  void FinishRun() override { calls.push_back("finish"); }
  engine::IWalkSink* sink = nullptr;  // the test's
  engine::IWalkSink& WalkSink(bool) override { return *sink; }
  bool outputsFailed = false;
  bool OutputsFailed() const override { return outputsFailed; }
  void ShowRecordFailure(const std::string&, int error) override {
    calls.push_back("record failed " + std::to_string(error));
  }
};

}  // namespace tamberlo::test
