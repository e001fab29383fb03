// The audit of a selection: one CSV row per file judged, with its times,
// the conditions they met, selected or left out and why, and what became of
// its copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/audit.h"
#include "cli_capture.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo {
namespace {

namespace fs = std::filesystem;

// Reads RFC 4180 CSV: quoted fields may hold commas, doubled quotes and
// line breaks; records end with CR LF.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.back().push_back(std::move(field));
      field.clear();
      records.emplace_back();
      ++i;
    } else {
      field.push_back(c);
    }
  }
  records.pop_back();  // after the last CR LF
  return records;
}

TEST(AuditTest, FieldsQuotedOnlyWhereTheyMustBe) {
  const struct {
    std::string text, field;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"資料,2024.txt", "\"資料,2024.txt\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::CsvField(c.text), c.field) << c.text;
    EXPECT_EQ(ParseCsv(app::CsvField(c.text) + "\r\n"), (std::vector<std::vector<std::string>>{{c.text}}));
  }
}

TEST(AuditTest, LocalTimesWithTheOffsetInForce) {
  const struct {
    const char* zone;
    std::int64_t seconds;
    std::string text;
  } cases[] = {
      {"Asia/Tokyo", 1706778000, "2024-02-01T18:00:00+09:00"},
      {"America/New_York", 1706778000, "2024-02-01T04:00:00-05:00"},
      {"Asia/Kolkata", 1706778000, "2024-02-01T14:30:00+05:30"},
      {"Europe/Berlin", 1719835200, "2024-07-01T14:00:00+02:00"},  // summer time
      {"Europe/Berlin", 1706778000, "2024-02-01T10:00:00+01:00"},
      {"UTC", 0, "1970-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(app::IsoLocalTime({c.seconds, 500000000}), c.text) << c.zone;
  }
}

// A small tree with a file for each row kind, copied (one file at a time,
// and by workers) or checked, then copied again leaving what is there.
class AuditRunTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kNew = 1706778000;  // 2024-02-01, selected
  static constexpr std::int64_t kOld = 1685577600;  // 2023-06-01, left out

  void SetUp() override {
    platform::SetLegacyCodePage(932);
    for (auto [name, time] : {std::pair{"new.txt", kNew}, std::pair{"old.txt", kOld}, std::pair{"tool.exe", kNew},
                              std::pair{"a,b \"q\"\nline.txt", kNew}, std::pair{"taken", kNew}}) {
      test::WriteFile(src + "/" + name, name);
      test::SetTimes(src + "/" + name, time, time);
    }
    ::symlink("nowhere", (src + "/dangling").c_str());
    fs::create_directories(dst + "/taken");  // a folder where the copy goes
  }

  // The rows by path (the folder's order is the file system's), header first.
  std::map<std::string, std::vector<std::string>> Audit(std::vector<const char*> extra, int status) {
    return Audit(extra, status, nullptr);
  }
  std::map<std::string, std::vector<std::string>> Audit(std::vector<const char*> extra, int status,
                                                        std::string* err) {
    std::vector<const char*> args{"--modified-since", "2024-01-01", "--skip-exe", "--no-progress",
                                  "--audit",          csv.c_str(),  src.c_str(),  dst.c_str()};
    args.insert(args.begin(), extra.begin(), extra.end());
    const test::Captured run = test::RunCli(args);
    EXPECT_EQ(run.status, status) << run.err;
    if (err) *err = run.err;
    const std::string text = test::ReadFile(csv);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::map<std::string, std::vector<std::string>> rows;
    for (auto& record : ParseCsv(text.substr(3))) {
      EXPECT_EQ(record.size(), 10u);
      if (!record.empty()) rows[record[0]] = record;
    }
    return rows;
  }
  // selection, why left out, outcome, reason of each row by its name.
  using Expected = std::map<std::string, std::vector<std::string>>;
  void Expect(const std::map<std::string, std::vector<std::string>>& rows, const Expected& expected) {
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows.at("path"),
              (std::vector<std::string>{"path", "size", "accessed", "modified", "created", "conditions met",
                                        "selection", "why left out", "outcome", "reason"}));
    for (const auto& [name, want] : expected) {
      const auto row = rows.find(src + "/" + name);
      ASSERT_NE(row, rows.end()) << name;
      EXPECT_EQ(std::vector<std::string>(row->second.begin() + 6, row->second.end()), want) << name;
    }
  }

  // |selected| and the files the tree's dates, names and a dangling link
  // leave out.
  static Expected WithLeftOut(Expected selected) {
    selected["old.txt"] = {"left out", "date", "", ""};
    selected["tool.exe"] = {"left out", "excluded name", "", ""};
    selected["dangling"] = {"left out", "unreadable time", "", "No such file or directory"};
    return selected;
  }

  test::ScopedTimeZone zone{"Asia/Tokyo"};
  test::TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst", csv = dir / "audit.csv";
};

TEST_F(AuditRunTest, EachFileJudgedWithWhyAndWhatBecameOfIt) {
  for (const char* jobs : {"1", "2"}) {
    std::string err;
    const auto rows = Audit({"--jobs", jobs}, 1, &err);
    // The summary counts the two files written; the one that failed is a problem.
    EXPECT_EQ(err.rfind("copied 2 files, ", 0), 0u) << err;
    EXPECT_NE(err.find("; 2 problems"), std::string::npos) << err;
    Expect(rows, WithLeftOut({
                     {"new.txt", {"selected", "", "copied", ""}},
                     {"a,b \"q\"\nline.txt", {"selected", "", "copied", ""}},
                     {"taken", {"selected", "", "failed", "Is a directory"}},
                 }));
    // Size, times and the conditions met of one row.
    const auto& row = rows.at(src + "/new.txt");
    EXPECT_EQ(row[1], "7");
    EXPECT_EQ(row[3], "2024-02-01T18:00:00+09:00");
    EXPECT_EQ(row[5], "modified");
    EXPECT_EQ(rows.at(src + "/old.txt")[5], "");
    EXPECT_EQ(rows.at(src + "/dangling")[1], "");  // nothing read
    EXPECT_EQ(test::ReadFile(dst + "/a,b \"q\"\nline.txt"), "a,b \"q\"\nline.txt");
  }
}

TEST_F(AuditRunTest, CapacityCheckSelectsAndCopiesNothing) {
  Expect(Audit({"--check"}, 1), WithLeftOut({
                                    {"new.txt", {"selected", "", "", ""}},
                                    {"a,b \"q\"\nline.txt", {"selected", "", "", ""}},
                                    {"taken", {"selected", "", "", ""}},
                                }));
  EXPECT_FALSE(fs::exists(dst + "/new.txt"));
}

TEST_F(AuditRunTest, FilesLeftBecauseAlreadyThere) {
  fs::remove(src + "/dangling");
  fs::remove(dst + "/taken");
  Audit({}, 0);
  test::WriteFile(src + "/new.txt", "changed!");  // same time, another size: copied again
  test::SetTimes(src + "/new.txt", kNew, kNew);
  Expect(Audit({"--skip-same"}, 0), {
                                        {"new.txt", {"selected", "", "copied", ""}},
                                        {"a,b \"q\"\nline.txt", {"selected", "", "already there", ""}},
                                        {"old.txt", {"left out", "date", "", ""}},
                                        {"tool.exe", {"left out", "excluded name", "", ""}},
                                        {"taken", {"selected", "", "already there", ""}},
                                    });
}

// The exclusion box of executables as a user who ticks and unticks it while
// the walk runs: each read of it gives the other answer, "unticked" first.
struct TogglingExclusions : engine::FixedConditions {
  mutable bool skip = true;
  bool SkipExecutables() const override { return skip = !skip; }
};

TEST_F(AuditRunTest, EachRowHasTheVerdictTheWalkActedOn) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = src + "/tool" + std::to_string(i) + ".exe";
    test::WriteFile(name, "x");
    test::SetTimes(name, kNew, kNew);
  }
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "capacity check" : "copy");
    TogglingExclusions conditions;
    conditions.capacityCheck = check;
    conditions.dates.modified = {true, platform::LocalDay(2024, 1, 1)};
    test::RecordingSink listed;
    app::SelectionAudit audit;
    app::AuditSink sink(listed, conditions, audit);
    fs::create_directories(dst + "-copy");
    engine::CopySubTree(src, dst + (check ? "" : "-copy"), conditions, sink);
    // Every row of a walk that ran to its end is selected or left out by
    // what the walk saw: selected exactly where the file was listed.
    std::size_t selected = 0, excluded = 0;
    for (std::size_t i = 0; i < audit.rows.size(); ++i) {
      const app::AuditRow& row = audit.rows[i];
      const std::string path = test::Slashed(audit.PathOf(row));
      EXPECT_NE(row.choice, app::AuditChoice::kStopped) << path;
      const bool wasListed =
          std::find(listed.processed.begin(), listed.processed.end(), path) != listed.processed.end();
      EXPECT_EQ(row.choice == app::AuditChoice::kSelected, wasListed) << path;
      selected += row.choice == app::AuditChoice::kSelected;
      excluded += row.choice == app::AuditChoice::kExcludedName;
    }
    // Ten files pass the dates; the box reads ticked for five of them, and
    // seven are executables: at least two are left out by name.
    EXPECT_EQ(selected + excluded, 10u);
    EXPECT_GE(excluded, 2u);
  }
}

TEST_F(AuditRunTest, AnAuditThatCannotBeWrittenIsAProblem) {
  const std::string missing = dir / "no-such-folder/audit.csv";
  const test::Captured run = test::RunCli(
      {"--modified-since", "2024-01-01", "--no-progress", "--audit", missing.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write " + missing + ": No such file or directory"), std::string::npos) << run.err;
  // --audit goes with a run, not with the histogram's table.
  EXPECT_EQ(test::RunCli({"--histogram", "day", "--audit", csv.c_str(), src.c_str()}).status, 2);
}

}  // namespace
}  // namespace tamberlo
