// The last-access control on the window, offscreen, with scripted dialogs,
// a fake setting store and a fake restart: nothing here touches the real
// machine-wide setting or restarts anything.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include "lastaccess/file_store.h"
#include "window/Org_SWSet.h"
#include "window/access_switch.h"
#include "platform/codepage.h"
#include "scripted_dialogs.h"
#include "shell/shell.h"
#include "test_util.h"
#include "window/Tmbrl.h"

using namespace tamberlo;
using lastaccess::ReadOutcome;
using lastaccess::WriteOutcome;

namespace {

class FakeStore : public lastaccess::ILastAccessStore {
 public:
  ReadOutcome Read() override { return read; }
  WriteOutcome Write(std::uint32_t value) override {
    writes.push_back(value);
    if (write.kind == WriteOutcome::kWritten) {
      read.kind = ReadOutcome::kValue;
      read.value = value;
    }
    return write;
  }
  // A store whose writes open nothing (no administrator) says so.
  bool Writable() const override { return write.kind != WriteOutcome::kNotOpened; }
  void Holds(std::uint32_t value) { read = {ReadOutcome::kValue, value, {}}; }
  ReadOutcome read;  // not available until set
  WriteOutcome write{WriteOutcome::kWritten, {}};
  std::vector<std::uint32_t> writes;
};

class FakeRestarter : public lastaccess::IRestarter {
 public:
  Outcome Reboot() override {
    ++calls;
    return outcome;
  }
  Outcome outcome = Outcome::kRequested;
  int calls = 0;
};

QString U(const char* s) { return QString::fromUtf8(s); }

const char* kBlockedJa =
    "アクセス制御が有効になっています\r\nアクセス日判定コピーはできません\r\n\r\n"
    "※一旦アクセス制御を無効にして判定コピーします\r\n※コピー後アクセス制御を有効に戻します";
const char* kReadyJa =
    "アクセス制御が無効になっています\r\nアクセス日判定コピーが可能です\r\n\r\n※判定コピーが差分コピーになるか環境に依存します";
const char* kNoteJa = " ※プログラムを強制終了したときは、ファイルアクセスのレジストリを必ず確認してください";
const char* kQuestionJa =
    "ONにしました PCの再起動後、有効になります\r\nプログラムを終了し、PCを再起動します\r\n\r\nこのまま処理を続けますか？";

}  // namespace

class AccessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<window::ScriptedDialogs> dialogs;
  std::unique_ptr<FakeStore> store;
  std::unique_ptr<FakeRestarter> restarter;
  std::unique_ptr<window::TFrmTmbrl> w;
  std::unique_ptr<window::AccessControl> access;
  std::unique_ptr<window::TFrmOrgSet> orgSet;
  std::vector<int> pauses;
  QStringList lines;
  bool stdoutWorks = true;

  void Make(int lang = 0, lastaccess::ILastAccessStore* otherStore = nullptr) {
    orgSet.reset();
    access.reset();
    w.reset();
    dialogs = std::make_unique<window::ScriptedDialogs>();
    w = std::make_unique<window::TFrmTmbrl>(*dialogs, otherStore ? *otherStore : *store);
    w->SetLangNum(lang);
    window::AccessControl::Hooks hooks;
    hooks.pause = [this](int ms) { pauses.push_back(ms); };
    hooks.writeLine = [this](const std::string& line) {
      if (stdoutWorks) lines << QString::fromStdString(line);
      return stdoutWorks;
    };
    access = std::make_unique<window::AccessControl>(*w, *dialogs, *restarter, hooks);
    orgSet = std::make_unique<window::TFrmOrgSet>(*w, *dialogs);
    access->SetInitialValueDialog(orgSet.get());
    w->show();
  }

  // The shell over the window made last, its settings in |dir|/A.
  std::unique_ptr<shell::Shell> StartShell(const test::TempDir& dir) {
    shell::ShellEnvironment env;
    env.executablePath = QString::fromStdString(dir / "tamberlo");
    env.candidates = {dir / "A", dir / "B", dir / "config", {}};
    env.languageOverrideFile = dir / "Locales";
    auto sh = std::make_unique<shell::Shell>(*w, *dialogs, *access, env);
    sh->FormCreate();
    return sh;
  }

 private slots:
  void init() {
    platform::SetLegacyCodePage(932);
    store = std::make_unique<FakeStore>();
    restarter = std::make_unique<FakeRestarter>();
    pauses.clear();
    lines.clear();
    stdoutWorks = true;
  }
  void cleanup() {
    orgSet.reset();
    access.reset();
    w.reset();
  }

  // Start-up refresh (no announcement).
  void startUpRefresh() {
    Make();
    access->RefreshAccessControlState(false);  // not available: nothing
    QCOMPARE(w->Button5->text(), U("アクセス制御OFF"));
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0u);

    store->Holds(0x80000003u);
    w->LastAccess.OrgNDisLAUpdChgFlg = true;
    access->RefreshAccessControlState(false);
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000003u);
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000003u);  // taken while the flag is set
    QCOMPARE(w->Button5->text(), U("アクセス制御ON"));
    QVERIFY(w->Button5->toolTip().isEmpty());  // Japanese: the refresh leaves the hint
    QVERIFY(w->JvCheckBox1->isEnabled());
    QCOMPARE(w->StatusPanels[1]->text(), U(kNoteJa));
    QVERIFY(dialogs->messages.isEmpty());

    store->read = {ReadOutcome::kError, 0, "NtfsDisableLastAccessUpdate: bad"};
    access->RefreshAccessControlState(false);
    QCOMPARE(dialogs->errors, QStringList{"NtfsDisableLastAccessUpdate: bad"});
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000003u);
  }

  void tickingTheAccessBox_data() {
    QTest::addColumn<int>("setting");  // -1: not available
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysTicked");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("capacityEnabled");
    QTest::addColumn<QString>("note");
    QTest::newRow("blocked") << 0 << U(kBlockedJa) << false << false << false << QString();
    QTest::newRow("blocked 80000002") << int(0x80000002u) << U(kBlockedJa) << false << false << false << QString();
    QTest::newRow("ready") << int(0x80000001u) << U(kReadyJa) << true << true << true << U(kNoteJa);
    QTest::newRow("not available") << -1 << QString() << true << true << true << QString();
  }
  void tickingTheAccessBox() {
    QFETCH(int, setting);
    QFETCH(QString, message);
    QFETCH(bool, staysTicked);
    QFETCH(bool, picker);
    QFETCH(bool, capacityEnabled);
    QFETCH(QString, note);
    if (setting != -1) store->Holds(static_cast<std::uint32_t>(setting));
    Make();
    w->JvCheckBox1->setChecked(true);
    w->StatusPanels[1]->setText("old note");
    if (setting == 0) w->StatusPanels[1]->setText(U(kNoteJa));
    bool tickedWhileShown = false;
    dialogs->onMessage = [&](const QString&) { tickedWhileShown = w->CheckBox1->isChecked(); };
    w->CheckBox1->setChecked(true);
    QCOMPARE(dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) QVERIFY(tickedWhileShown);  // the message comes first
    QCOMPARE(w->CheckBox1->isChecked(), staysTicked);
    QCOMPARE(w->DateTimePicker1->isEnabled(), picker);
    if (setting != -1) {
      QCOMPARE(w->JvCheckBox1->isEnabled(), capacityEnabled);
      QVERIFY(!w->JvCheckBox1->isChecked());
      QCOMPARE(w->StatusPanels[1]->text(), note.isEmpty() ? QString() : QStringLiteral("old note"));
    }
  }

  void readyNoteOnlyInAnEmptyPanel() {
    store->Holds(1);
    Make(1);
    w->CheckBox1->setChecked(true);
    QCOMPARE(w->StatusPanels[1]->text(), U(" ※When you force quit a program, be sure to check the file access registry."));
    QCOMPARE(w->Button5->text(), QStringLiteral("AC ON"));
    QCOMPARE(w->Button5->toolTip(), QStringLiteral("Access control is enabled"));
    QCOMPARE(dialogs->messages.size(), 1);
    w->CheckBox1->setChecked(false);  // unticked: picker off, note cleared
    QVERIFY(!w->DateTimePicker1->isEnabled());
    QVERIFY(w->StatusPanels[1]->text().isEmpty());
    w->CheckBox1->setChecked(true);  // twice in the ready class: the message twice
    QCOMPARE(dialogs->messages.size(), 2);
  }

  void datePickersFollowTheirBoxes() {
    Make();
    w->CheckBox2->setChecked(true);
    QVERIFY(w->DateTimePicker2->isEnabled());
    w->CheckBox2->setChecked(false);
    QVERIFY(!w->DateTimePicker2->isEnabled());
    w->CheckBox3->setChecked(true);
    w->CheckBox3->setChecked(false);
    QVERIFY(!w->DateTimePicker3->isEnabled());
  }

  void switchTowardsReady_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void switchTowardsReady() {
    QFETCH(bool, yes);
    Make();
    w->LastAccess.CrntNDisLAUpd = 0;  // not readable at start-up
    dialogs->confirmAnswers = {yes};
    w->Button5->click();
    QCOMPARE(dialogs->confirmations, QStringList{U(kQuestionJa)});
    if (yes) {
      QCOMPARE(store->writes, (std::vector<std::uint32_t>{0x80000001u}));
      QCOMPARE(w->Button5->text(), U("アクセス制御ON"));
      QCOMPARE(w->Button5->toolTip(), U("アクセス制御が有効です"));
      QVERIFY(w->LastAccess.PCShutDownFlg);
      QVERIFY(!w->isVisible());
    } else {
      QCOMPARE(store->writes, (std::vector<std::uint32_t>{0x80000001u, 0x80000000u}));
      QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000000u);  // the field itself was written
      QCOMPARE(dialogs->messages, QStringList{U("元の状態に戻しました")});
      QCOMPARE(w->Button5->text(), U("アクセス制御OFF"));
      QVERIFY(!w->JvCheckBox1->isEnabled());
      QVERIFY(!w->LastAccess.PCShutDownFlg);
      QVERIFY(w->isVisible());
    }
    QCOMPARE(pauses.size(), yes ? std::size_t{1} : std::size_t{2});
  }

  void switchTowardsBlocked_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void switchTowardsBlocked() {
    QFETCH(bool, yes);
    store->Holds(0x80000001u);
    Make(1);
    access->RefreshAccessControlState(false);
    w->CheckBox1->setChecked(true);
    w->JvCheckBox1->setChecked(true);
    dialogs->confirmAnswers = {yes};
    w->Button5->click();
    QVERIFY(!w->JvCheckBox1->isChecked());
    if (yes) {
      QCOMPARE(store->writes, (std::vector<std::uint32_t>{0x80000000u}));
      QVERIFY(!w->CheckBox1->isChecked());
      QCOMPARE(w->Button5->text(), QStringLiteral("AC OFF"));
      QVERIFY(w->LastAccess.PCShutDownFlg);
      QVERIFY(!w->isVisible());
    } else {
      QCOMPARE(store->writes, (std::vector<std::uint32_t>{0x80000000u, 0x80000001u}));
      QCOMPARE(dialogs->messages.last(), QStringLiteral("restored to original state"));
      QCOMPARE(w->Button5->text(), QStringLiteral("AC ON"));
      QCOMPARE(w->Button5->toolTip(), QStringLiteral("Access control is enabled"));
    }
  }

  // After a declined switch the button's hint is the current language's,
  // and hints show only in English.
  void hintsAfterADeclinedSwitch_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Japanese") << 0 << U("アクセス制御が無効です") << false;
    QTest::newRow("English") << 1 << "Access control is disabled" << true;
  }
  void hintsAfterADeclinedSwitch() {
    QFETCH(int, lang);
    QFETCH(QString, hint);
    QFETCH(bool, shown);
    Make(lang);
    dialogs->confirmAnswers = {false};
    w->Button5->click();
    QCOMPARE(w->Button5->toolTip(), hint);
    QToolTip::hideText();
    const QPoint at = w->Button5->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w->Button5->mapToGlobal(at));
    QApplication::sendEvent(w->Button5, &help);
    QCOMPARE(QToolTip::isVisible(), shown);
    if (shown) QCOMPARE(QToolTip::text(), hint);
    QToolTip::hideText();
  }

  void switchWriteErrorEndsTheHandler() {
    Make();
    store->write = {WriteOutcome::kError, "NtfsDisableLastAccessUpdate: denied"};
    w->Button5->click();
    QCOMPARE(dialogs->errors, QStringList{"NtfsDisableLastAccessUpdate: denied"});
    QVERIFY(dialogs->confirmations.isEmpty());
    QCOMPARE(w->Button5->text(), U("アクセス制御OFF"));
    QVERIFY(w->JvCheckBox1->isEnabled());  // the steps before the write stay done
    QVERIFY(!w->LastAccess.PCShutDownFlg);
  }

  void initialValueDialog() {
    Make();
    w->LastAccess.OrgNDisLAUpd = 0x80000002u;
    w->N1->trigger();
    QVERIFY(orgSet->isVisible());
    QCOMPARE(orgSet->ComboBox1->currentText(), QStringLiteral("80000002"));
    QCOMPARE(orgSet->OldNDisLAUpd, 0x80000002u);
    // Opening it again only raises it.
    w->LastAccess.OrgNDisLAUpd = 0;
    w->N1->trigger();
    QCOMPARE(orgSet->ComboBox1->currentText(), QStringLiteral("80000002"));
    w->LastAccess.OrgNDisLAUpd = 0x80000002u;

    orgSet->BitBtn1->click();  // OK, unchanged
    QVERIFY(!orgSet->isVisible());
    QVERIFY(dialogs->messages.isEmpty());
    QVERIFY(!w->LastAccess.PCShutDownFlg && !w->LastAccess.OrgNDisLAUpdChgFlg);

    w->N1->trigger();
    orgSet->ComboBox1->setEditText("8000000a");  // lower case accepted
    orgSet->BitBtn1->click();
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x8000000Au);
    QVERIFY(w->LastAccess.PCShutDownFlg && w->LastAccess.OrgNDisLAUpdChgFlg);
    QCOMPARE(dialogs->messages, QStringList{U("プログラムの終了後\r\nPCを再起動します")});

    w->N1->trigger();
    // Which texts are numbers is the layer's (LastAccessTest.InitialValueDialogOk).
    for (const char* bad : {"xyz"}) {
      orgSet->ComboBox1->setEditText(bad);
      orgSet->BitBtn1->click();
      QVERIFY(orgSet->isVisible());  // stays open, nothing changed
      QVERIFY(dialogs->errors.last().contains(QStringLiteral("'0x") + bad + "'"));
      QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x8000000Au);
    }
    orgSet->ComboBox1->setCurrentIndex(1);
    w->LastAccess.OrgNDisLAUpd = 0x12345678u;  // a refresh while the dialog was open
    orgSet->BitBtn2->click();        // Cancel puts back the value shown at opening
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x8000000Au);
    QVERIFY(!orgSet->isVisible());

    w->N1->trigger();
    orgSet->ComboBox1->setEditText("80000001");
    orgSet->close();  // the close box: neither OK nor Cancel
    QVERIFY(!orgSet->isVisible());
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x8000000Au);

    w->LangNum = 1;
    w->N1->trigger();
    orgSet->ComboBox1->setEditText("80000003");
    orgSet->BitBtn1->click();
    QCOMPARE(dialogs->messages.last(), U("Restart PC\r\nafter the program finishesす"));
  }

  // The close query's table is the layer's (LastAccessTest.CloseQuery...).
  // A store that cannot be written must not keep the window open: the error
  // is shown and the window closes, every time.
  void closeQueryWriteErrorIsShownAndTheWindowCloses() {
    Make();
    w->LastAccess.OrgNDisLAUpd = 0x80000002u;
    w->LastAccess.CrntNDisLAUpd = 0x80000001u;
    store->write = {WriteOutcome::kError, "NtfsDisableLastAccessUpdate: denied"};
    w->closeQuery = [this] { return access->FormCloseQuery(); };
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(!w->LastAccess.PCShutDownFlg);  // nothing was written
    QCOMPARE(dialogs->errors, QStringList{"NtfsDisableLastAccessUpdate: denied"});
  }

  void restartComputer_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("requested") << int(lastaccess::IRestarter::Outcome::kRequested) << QStringList();
    QTest::newRow("no login manager") << int(lastaccess::IRestarter::Outcome::kNoLoginManager)
                                      << QStringList{"OpenProcessToken", "ExitWindowsEx ERROR"};
    QTest::newRow("not permitted") << int(lastaccess::IRestarter::Outcome::kNotPermitted)
                                   << QStringList{"AdjustTokenPrivileges ERROR", "ExitWindowsEx ERROR"};
    QTest::newRow("refused") << int(lastaccess::IRestarter::Outcome::kRefused) << QStringList{"ExitWindowsEx ERROR"};
  }
  void restartComputer() {
    QFETCH(int, outcome);
    QFETCH(QStringList, expected);
    Make();
    restarter->outcome = static_cast<lastaccess::IRestarter::Outcome>(outcome);
    access->RestartComputer();
    QCOMPARE(restarter->calls, 1);
    QCOMPARE(lines, expected);
    QCOMPARE(dialogs->errors.size(), expected.isEmpty() ? 0 : 1);  // the user sees the failure
  }

  void restartReportThatCannotBeWritten() {
    Make();
    restarter->outcome = lastaccess::IRestarter::Outcome::kNotPermitted;
    stdoutWorks = false;
    access->RestartComputer();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors[0].contains("AdjustTokenPrivileges ERROR"));
  }

  // Through the shell: start-up with a stored ticked access box in the
  // blocked class, and an exit that restores the initial value and restarts.
  void startUpAndExitThroughTheShell() {
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    test::WriteFile(settings + "/tamberlo.ini", "[Condition]\r\nChkBx1=1\r\nNDisLAUpd=80000002\r\n");
    store->Holds(0x80000000u);
    Make();
    auto sh = StartShell(dir);
    QCOMPARE(dialogs->messages, QStringList{U(kBlockedJa)});  // shown during start-up
    QVERIFY(!w->CheckBox1->isChecked());
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000000u);
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000002u);

    w->close();
    QCOMPARE(store->writes, (std::vector<std::uint32_t>{0x80000002u}));
    QCOMPARE(dialogs->confirmations, QStringList{U("PCを再起動しますか？")});
    QCOMPARE(restarter->calls, 1);
    QVERIFY(test::ReadFile(settings + "/tamberlo.ini").find("ChkBx1=0") != std::string::npos);
  }

  // Every way to a restart, through the shell's close: the machine restarts
  // only when this run left the store holding another value and the user
  // said Yes to the question (No preselected).
  void restartOnlyAfterAChangeAndAYes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("setting");  // held at start; -1: no store
    QTest::addColumn<bool>("yes");      // answer to the restart question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("switch, changed, yes") << "switch" << int(0x80000000u) << true << true << true;
    QTest::newRow("switch, changed, no") << "switch" << int(0x80000000u) << false << true << false;
    QTest::newRow("switch, no store") << "switch" << -1 << true << false << false;
    QTest::newRow("dialog, same value") << "dialog same" << int(0x80000000u) << true << false << false;
    QTest::newRow("dialog, other value") << "dialog other" << int(0x80000000u) << true << true << true;
    QTest::newRow("dialog, no store") << "dialog other" << -1 << true << false << false;
    QTest::newRow("switch declined") << "switch declined" << int(0x80000000u) << true << false << false;
    QTest::newRow("nothing") << "nothing" << int(0x80000000u) << true << false << false;
    QTest::newRow("run restore, changed, yes") << "run restore" << int(0x80000001u) << true << true << true;
    QTest::newRow("run restore, changed, no") << "run restore" << int(0x80000001u) << false << true << false;
  }
  void restartOnlyAfterAChangeAndAYes() {
    QFETCH(QString, path);
    QFETCH(int, setting);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, restarts);
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    if (setting != -1) store->Holds(static_cast<std::uint32_t>(setting));
    else store->write = {WriteOutcome::kNotOpened, {}};
    Make();
    auto sh = StartShell(dir);

    if (path == "switch" || path == "switch declined") {
      dialogs->confirmAnswers = {path == "switch", yes};  // a confirmed switch closes the window
      w->Button5->click();
    } else if (path.startsWith("dialog")) {
      w->N1->trigger();
      orgSet->ComboBox1->setEditText(path == "dialog same" ? "80000000" : "80000003");
      w->LastAccess.OrgNDisLAUpd = 0x80000001u;  // shown as another value, so OK changes it
      orgSet->OldNDisLAUpd = 0x80000001u;
      orgSet->BitBtn1->click();
      QCOMPARE(w->LastAccess.PCShutDownFlg, setting != -1);  // a store that cannot be written takes nothing
    } else if (path == "run restore") {
      // The end of an access-date run writes the initial value back.
      test::WriteFile(dir / "src/a.txt", "a");
      std::filesystem::create_directories(dir / "dst");
      w->CheckBox1->setChecked(true);  // its refresh takes the initial value from the store
      w->LastAccess.OrgNDisLAUpd = 0x80000002u;
      w->ComboBox1->setEditText(QString::fromStdString(dir / "src"));
      w->ComboBox2->setEditText(QString::fromStdString(dir / "dst"));
      dialogs->confirmAnswers = {false, yes};  // do not go on
      w->Button1Click();
      QVERIFY(w->LastAccess.PCShutDownFlg);
      w->LastAccess.OrgNDisLAUpd = w->LastAccess.CrntNDisLAUpd;  // nothing more to restore at close
    }
    if (path.startsWith("dialog") || path == "nothing") dialogs->confirmAnswers = {yes};
    if (w->isVisible()) w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(dialogs->confirmations.count(U("PCを再起動しますか？")), asked ? 1 : 0);
    QCOMPARE(restarter->calls, restarts ? 1 : 0);
  }

  // The machine-wide record is not there (the file store over a folder that
  // does not exist, as on a machine without /var/lib/tamberlo) and the
  // settings file holds an initial value: ticking the access-date box and
  // declining to go on after a run restores nothing. So no restart is
  // promised, none is offered at close, and the box is saved ticked.
  void restoreWithoutTheRecordPromisesNothing_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
  }
  void restoreWithoutTheRecordPromisesNothing() {
    QFETCH(int, lang);
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    test::WriteFile(settings + "/tamberlo.ini",
                    "[Condition]\r\nLang=" + std::to_string(lang) + "\r\nNDisLAUpd=80000000\r\n");
    lastaccess::FileStore missing(dir / "var/lib/tamberlo");
    Make(lang, &missing);
    auto sh = StartShell(dir);
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000000u);
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0u);

    test::WriteFile(dir / "src/a.txt", "a");
    std::filesystem::create_directories(dir / "dst");
    w->CheckBox1->setChecked(true);  // not available: the box stays ticked, nothing said
    QVERIFY(w->CheckBox1->isChecked());
    QVERIFY(dialogs->messages.isEmpty());
    w->ComboBox1->setEditText(QString::fromStdString(dir / "src"));
    w->ComboBox2->setEditText(QString::fromStdString(dir / "dst"));
    dialogs->confirmAnswers = {false};  // do not go on
    w->Button1Click();
    QCOMPARE(dialogs->confirmations.size(), 1);
    QCOMPARE(dialogs->messages, QStringList{lang == 0 ? U("コピー処理が完了しました") : U("Copy process completed")});
    QVERIFY(!w->LastAccess.PCShutDownFlg);

    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(dialogs->confirmations.size(), 1);  // no restart question
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(restarter->calls, 0);
    const std::string ini = test::ReadFile(settings + "/tamberlo.ini");
    QVERIFY2(ini.find("ChkBx1=1") != std::string::npos, ini.c_str());
    QVERIFY(ini.find("NDisLAUpd=80000000") != std::string::npos);
    QVERIFY(!std::filesystem::exists(dir / "var"));  // the store is never created
  }

  // The switch over a store that cannot be opened writes nothing, so it
  // offers no restart: the user is told, and the window stays.
  void switchWithoutTheRecordOffersNoRestart() {
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    test::WriteFile(settings + "/tamberlo.ini", "[Condition]\r\nLang=0\r\n");
    lastaccess::FileStore missing(dir / "var/lib/tamberlo");
    Make(0, &missing);
    auto sh = StartShell(dir);
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    QVERIFY(dialogs->confirmations.isEmpty());
    QCOMPARE(dialogs->messages, QStringList{U("アクセス制御の設定に書き込めませんでした\r\n何も変更していません")});
    QVERIFY(!w->LastAccess.PCShutDownFlg);
    QVERIFY(w->isVisible());
    QCOMPARE(w->Button5->text(), U("アクセス制御OFF"));
    w->close();
    QCOMPARE(restarter->calls, 0);
    QVERIFY(!std::filesystem::exists(dir / "var"));
  }

  // The initial value is saved only once it is known: taken from a readable
  // store or chosen in the dialog. A store that was never readable leaves
  // "NDisLAUpd" as it was, so a later start with a store does not restore 0.
  void initialValueSavedOnlyWhenKnown() {
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    auto start = [&](std::unique_ptr<shell::Shell>& sh) {
      sh.reset();
      Make();
      sh = StartShell(dir);
    };
    auto ini = [&] { return test::ReadFile(settings + "/tamberlo.ini"); };
    std::unique_ptr<shell::Shell> sh;

    start(sh);  // no store
    w->close();
    QVERIFY(ini().find("NDisLAUpd") == std::string::npos);

    store->Holds(0x80000000u);  // an administrator made the store available
    start(sh);
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000000u);
    w->close();
    QVERIFY(store->writes.empty());
    QVERIFY(dialogs->confirmations.isEmpty());
    QCOMPARE(restarter->calls, 0);
    QVERIFY(ini().find("NDisLAUpd=80000000\r\n") != std::string::npos);

    // Chosen in the dialog while the store's value cannot be read (it can
    // be written): saved.
    std::filesystem::remove(settings + "/tamberlo.ini");
    store->read = {ReadOutcome::kError, 0, "NtfsDisableLastAccessUpdate: the value is missing"};
    start(sh);
    w->N1->trigger();
    orgSet->ComboBox1->setEditText("80000001");
    orgSet->BitBtn1->click();
    dialogs->confirmAnswers = {false};  // the value written at close: no restart
    w->close();
    QVERIFY(ini().find("NDisLAUpd=80000001\r\n") != std::string::npos);
    QCOMPARE(restarter->calls, 0);

    // Chosen while the store can be neither read nor written: refused (the
    // dialog tells why), so nothing is saved.
    std::filesystem::remove(settings + "/tamberlo.ini");
    store->read = {};
    store->write = {WriteOutcome::kNotOpened, {}};
    start(sh);
    w->N1->trigger();
    orgSet->ComboBox1->setEditText("80000001");
    orgSet->BitBtn1->click();
    w->close();
    QVERIFY(ini().find("NDisLAUpd") == std::string::npos);
    QCOMPARE(restarter->calls, 0);
  }

  // A user who may read the store but not write it (no administrator)
  // chooses another initial value from the dialog's list: OK says that only
  // an administrator can change the setting and promises no restart; the
  // initial value stays, and the close neither asks for a restart nor
  // saves the chosen value.
  void initialValueWithoutTheRightToWrite_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("said");
    QTest::newRow("Japanese") << 0 << U("アクセス制御の設定は管理者だけが変更できます\r\n初期値は変更していません");
    QTest::newRow("English") << 1
                             << U("Only an administrator can change the access control setting.\r\n"
                                  "The initial value was not changed.");
  }
  void initialValueWithoutTheRightToWrite() {
    QFETCH(int, lang);
    QFETCH(QString, said);
    test::TempDir dir;
    const std::string settings = dir / "A";
    std::filesystem::create_directories(settings);
    test::WriteFile(settings + "/tamberlo.ini",
                    "[Condition]\r\nLang=" + std::to_string(lang) + "\r\nNDisLAUpd=80000002\r\n");
    store->Holds(0x80000002u);
    store->write = {WriteOutcome::kNotOpened, {}};
    Make(lang);
    auto sh = StartShell(dir);
    QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000002u);

    w->N1->trigger();
    QVERIFY(orgSet->isVisible());
    QCOMPARE(orgSet->ComboBox1->currentText(), QStringLiteral("80000002"));
    orgSet->ComboBox1->setCurrentIndex(orgSet->ComboBox1->findText("80000001"));
    QCOMPARE(orgSet->ComboBox1->currentText(), QStringLiteral("80000001"));
    QTest::mouseClick(orgSet->BitBtn1, Qt::LeftButton);
    QCOMPARE(dialogs->messages, QStringList{said});
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(!orgSet->isVisible());
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000002u);
    QVERIFY(!w->LastAccess.PCShutDownFlg);
    QVERIFY(!w->LastAccess.OrgNDisLAUpdChgFlg);

    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(dialogs->confirmations.isEmpty());  // no restart question
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(restarter->calls, 0);
    QVERIFY(store->writes.empty());
    const std::string ini = test::ReadFile(settings + "/tamberlo.ini");
    QVERIFY2(ini.find("NDisLAUpd=80000002\r\n") != std::string::npos, ini.c_str());
  }
};

QTEST_MAIN(AccessTest)
#include "access_test.moc"
