// A source and a destination folder for walks, with the walk's conditions
// and a recording sink (GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/conditions.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo::test {

// Runs in every copy (on the thread that writes it) when its data and
// times are written, before it is read back and takes its name; |fd| is the
// copy. A test sets it to hold or watch copies, and clears it afterwards.
extern std::function<void(int fd)> BeforeReadBack;

}  // namespace tamberlo::test

// The copy's seam that BeforeReadBack goes through (platform/posix/fs.cpp
// declares it weak and calls it when a test program defines it, as
// skip_verify_test.cpp does).
extern "C" void TamberloTestBeforeReadBack(int fd);

namespace tamberlo::test {

class TreeFixture : public ::testing::Test {
 protected:
  // |since|: the modified-date condition's day.
  explicit TreeFixture(platform::LocalDateTime since) { conditions.dates.modified = {true, since}; }

  void SetUp() override {
    platform::SetLegacyCodePage(932);
    src = dir / "src";
    dst = dir / "dst";
    fs::create_directories(src);
    fs::create_directories(dst);
  }
  void Walk() { engine::CopySubTree(src, dst, conditions, sink, sink.stop); }

  TempDir dir;
  std::string src, dst;
  engine::FixedConditions conditions;
  RecordingSink sink;
};

}  // namespace tamberlo::test
