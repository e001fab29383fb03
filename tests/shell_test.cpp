// The shell around the window, offscreen: start-up and close sequences,
// language and theme choices, the relaunch, the instance lock.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "lastaccess/access_control.h"
#include "lastaccess/last_access_setting.h"
#include "platform/codepage.h"
#include "scripted_dialogs.h"
#include "app/ini_file.h"
#include "app/program_info.h"
#include "shell/instance_lock.h"
#include "shell/shell.h"
#include "shell/termination.h"
#include "test_util.h"
#include "window/Tmbrl.h"

using namespace tamberlo;

namespace {

class FakeAccess : public lastaccess::IAccessControl {
 public:
  void RefreshAccessControlState(bool announce) override { refreshes << announce; }
  bool FormCloseQuery() override { return true; }
  void RestartComputer() override { ++restarts; }
  QList<bool> refreshes;
  int restarts = 0;
};

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::string settings;
  std::unique_ptr<window::ScriptedDialogs> dialogs;
  std::unique_ptr<FakeAccess> access;
  std::unique_ptr<lastaccess::UnavailableStore> store;
  std::unique_ptr<window::TFrmTmbrl> w;
  std::unique_ptr<shell::Shell> sh;
  int relaunches = 0, releases = 0;

  shell::ShellEnvironment Environment() {
    shell::ShellEnvironment env;
    env.executablePath = QString::fromStdString(*dir / "bin/tamberlo");
    env.candidates = {settings, *dir / "B", *dir / "bin/config", {}};
    env.languageOverrideFile = *dir / "override/Locales";
    env.startNewInstance = [this] { ++relaunches; };
    env.releaseLock = [this] { ++releases; };
    return env;
  }
  // A fresh window and shell, as at a start of the program.
  void Start() {
    sh.reset();
    w.reset();
    dialogs = std::make_unique<window::ScriptedDialogs>();
    access = std::make_unique<FakeAccess>();
    w = std::make_unique<window::TFrmTmbrl>(*dialogs, *store);
    sh = std::make_unique<shell::Shell>(*w, *dialogs, *access, Environment());
    sh->FormCreate();
  }
  std::string Ini() const { return test::ReadFile(settings + "/tamberlo.ini"); }
  void WriteIni(const std::string& text) { test::WriteFile(settings + "/tamberlo.ini", text); }

 private slots:
  void init() {
    platform::SetLegacyCodePage(932);
    dir = std::make_unique<test::TempDir>();
    settings = *dir / "A/Vellmoor/Ostrel(x64)";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(*dir / "bin");
    ::mkdir((*dir / "run").c_str(), 0700);  // a private runtime folder, as the login manager makes it
    store = std::make_unique<lastaccess::UnavailableStore>();
    relaunches = releases = 0;
  }
  void cleanup() {
    sh.reset();
    w.reset();
    qApp->setStyleSheet(QString());
  }

  void firstStartDefaults() {
    Start();
    QCOMPARE(w->MyAppDataPath, QString::fromStdString(settings));
    QCOMPARE(w->IniFilePath, QString::fromStdString(settings + "/tamberlo.ini"));
    QCOMPARE(w->pos(), QPoint(50, 50));
    QCOMPARE(w->size(), QSize(640, 480));
    QCOMPARE(w->StyleNum, 0);
    QVERIFY(w->Theme[0]->isChecked());
    QCOMPARE(w->LangNum, 0);
    QVERIFY(w->LANG0->isChecked() && !w->LANG1->isChecked());
    QVERIFY(!w->CheckBox1->isChecked() && !w->CheckBox2->isChecked() && !w->CheckBox3->isChecked());
    QVERIFY(!w->CheckBox4->isChecked() && !w->CheckBox5->isChecked() && w->CheckBox6->isChecked());
    QCOMPARE(w->RadioItemIndex(), 0);
    const QDate today = QDate::currentDate();
    QCOMPARE(w->DateTimePicker3->date(), QDate(today.year() - 1, 1, 1));
    QCOMPARE(w->DateTimePicker2->date(), QDate(today.year() - 1, 7, 1));
    QCOMPARE(w->DateTimePicker1->date(), today.addMonths(-3));
    QVERIFY(w->ComboBox1->currentText().isEmpty());
    QVERIFY(w->LastAccess.OrgNDisLAUpdChgFlg);  // no stored initial value
    QCOMPARE(access->refreshes, QList<bool>{false});
    QCOMPARE(w->windowTitle(), QStringLiteral("Tamberlo"));
    QVERIFY(dialogs->errors.isEmpty());
  }

  void roundTripOfEveryKey() {
    Start();
    w->move(120, 80);
    w->resize(600, 500);
    w->ComboBox1->setEditText("/src/資料");
    w->ComboBox2->setEditText("/dst");
    w->ComboBox1->addItem("/src/資料");
    w->ComboBox1->addItem("/older");
    w->ComboBox1->setEditText("/src/資料");
    w->SetRadioItemIndex(1);
    w->CheckBox2->setChecked(true);
    w->CheckBox4->setChecked(true);
    w->CheckBox6->setChecked(false);
    w->DateTimePicker1->setDate(QDate(2024, 2, 29));
    w->DateTimePicker2->setDate(QDate(1999, 12, 31));
    w->DateTimePicker3->setDate(QDate(2010, 5, 6));
    w->LastAccess.OrgNDisLAUpd = 0x80000003;
    w->LastAccess.OrgNDisLAUpdKnownFlg = true;  // as the initial-value dialog leaves it
    w->close();
    const std::string ini = Ini();
    QVERIFY(ini.find("NDisLAUpd=80000003\r\n") != std::string::npos);
    QVERIFY(ini.find("SFolder=/src/\x8E\x91\x97\xBF\r\n") != std::string::npos);  // legacy code page
    QCOMPARE(test::ReadFile(settings + "/$SrcPathLst.Txt"), std::string("\xEF\xBB\xBF/src/資料\r\n/older\r\n"));

    Start();
    QCOMPARE(w->pos(), QPoint(120, 80));
    QCOMPARE(w->size(), QSize(600, 500));
    QCOMPARE(w->ComboBox1->currentText(), U("/src/資料"));
    QCOMPARE(w->ComboBox1->count(), 2);
    QCOMPARE(w->ComboBox2->currentText(), QString());  // no destination history: the field is emptied
    QCOMPARE(w->RadioItemIndex(), 1);
    QVERIFY(!w->CheckBox1->isChecked() && w->CheckBox2->isChecked() && w->CheckBox4->isChecked());
    QVERIFY(!w->CheckBox6->isChecked());
    QCOMPARE(w->DateTimePicker1->date(), QDate(2024, 2, 29));
    QCOMPARE(w->DateTimePicker2->date(), QDate(1999, 12, 31));
    QCOMPARE(w->DateTimePicker3->date(), QDate(2010, 5, 6));
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, 0x80000003u);
    QVERIFY(!w->LastAccess.OrgNDisLAUpdChgFlg);
    // Without the flag the stored value is left alone at close.
    w->LastAccess.OrgNDisLAUpd = 1;
    w->close();
    QVERIFY(Ini().find("NDisLAUpd=80000003\r\n") != std::string::npos);
  }

  void initialValueRules_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<unsigned>("value");
    QTest::addColumn<bool>("error");
    QTest::newRow("missing") << "" << true << 0u << false;
    // The other stored forms are the layer's (SettingsValue.ReadTable).
    QTest::newRow("80000002") << "NDisLAUpd=80000002\r\n" << false << 0x80000002u << false;
    QTest::newRow("junk") << "NDisLAUpd=ZZ\r\n" << false << 0u << true;
  }
  void initialValueRules() {
    QFETCH(QString, line);
    QFETCH(bool, flag);
    QFETCH(unsigned, value);
    QFETCH(bool, error);
    WriteIni("[Condition]\r\nAccessDate=2001/02/03\r\n" + line.toStdString());
    Start();
    QCOMPARE(w->LastAccess.OrgNDisLAUpdChgFlg, flag);
    QCOMPARE(w->LastAccess.OrgNDisLAUpd, value);
    QCOMPARE(dialogs->errors.size(), error ? 1 : 0);
    // A bad value ends the reading: no dates read, no refresh.
    QCOMPARE(access->refreshes.size(), error ? 0 : 1);
    if (error) QVERIFY(dialogs->errors[0].contains("0xZZ"));
  }

  void historyFields() {
    test::WriteFile(settings + "/$SrcPathLst.Txt", "/first\r\n/second\r\n");
    test::WriteFile(settings + "/$DstPathLst.Txt", "/d1\n");
    WriteIni("[Condition]\r\nDFolder=/typed\r\n");
    Start();
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("/first"));  // empty field: entry 0
    QCOMPARE(w->ComboBox1->currentIndex(), 0);
    QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("/typed"));  // a stored path stays
  }

  void themeTable_data() {
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("styled");
    QTest::newRow("native") << 0 << false;
    QTest::newRow("light") << 1 << true;
    QTest::newRow("dark") << 2 << true;
    QTest::newRow("polar") << 5 << true;
    QTest::newRow("out of range") << 7 << false;
  }
  void themeTable() {
    QFETCH(int, theme);
    QFETCH(bool, styled);
    WriteIni("[Condition]\r\nTheme=" + std::to_string(theme) + "\r\n");
    Start();
    QCOMPARE(w->StyleNum, theme);
    QCOMPARE(!qApp->styleSheet().isEmpty(), styled);
    for (int i = 0; i < 6; ++i) QCOMPARE(w->Theme[i]->isChecked(), i == theme);
    w->close();
    QVERIFY(Ini().find("Theme=" + std::to_string(theme) + "\r\n") != std::string::npos);  // written back
  }

  void choosingAThemeRelaunches() {
    Start();
    w->show();
    w->Theme[0]->trigger();  // the theme in force: message and relaunch all the same
    QCOMPARE(dialogs->messages, QStringList{U("スタイル変更を有効にするためプログラムを再起動します")});
    QCOMPARE(relaunches, 1);
    QCOMPARE(releases, 1);
    QVERIFY(!w->isVisible());

    Start();
    w->show();
    w->LangNum = 1;
    w->Theme[1]->trigger();
    QCOMPARE(dialogs->messages, QStringList{"Restart the program for style changes to take effect"});
    QVERIFY(Ini().find("Theme=1\r\n") != std::string::npos);
  }

  // A theme or language chosen during a run: the run stops as an abort
  // does, with its end report, then the close sequence saves the choice and
  // the new instance starts.
  void choiceDuringARunRelaunchesAfterIt_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("report");
    QTest::newRow("theme") << "theme" << "Theme=1" << U("コピー処理を中断しました");
    QTest::newRow("language") << "language" << "Lang=1" << "Copy process aborted ";
  }
  void choiceDuringARunRelaunchesAfterIt() {
    QFETCH(QString, choice);
    QFETCH(QString, saved);
    QFETCH(QString, report);
    for (int i = 0; i < 5; ++i) test::WriteFile(*dir / ("src/f" + std::to_string(i)), "data");
    std::filesystem::create_directories(*dir / "dst");
    Start();
    w->show();
    w->SetWalkPumpInterval(0);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    w->ComboBox1->setEditText(QString::fromStdString(*dir / "src"));
    w->ComboBox2->setEditText(QString::fromStdString(*dir / "dst"));
    QTimer::singleShot(0, w.get(), [&] { (choice == "theme" ? w->Theme[1] : w->LANG1)->trigger(); });
    w->Button1Click();
    QCOMPARE(dialogs->messages.size(), 2);
    QCOMPARE(dialogs->messages[1], report);
    QVERIFY(w->ProcessedList().Count() < 5);
    QVERIFY(!w->isVisible());
    QVERIFY(Ini().find(saved.toStdString() + "\r\n") != std::string::npos);
    QCOMPARE(releases, 1);
    QCOMPARE(relaunches, 1);
  }

  void languageTable() {
    // Override "ENU" wins over "Lang" 0; the next close writes "Lang" as 1.
    app::LanguageOverrideStore(Environment().languageOverrideFile).Write(*dir / "bin/tamberlo", "ENU");
    WriteIni("[Condition]\r\nLang=0\r\n");
    Start();
    QCOMPARE(w->LangNum, 1);
    QVERIFY(w->LANG1->isChecked() && !w->LANG0->isChecked());
    QVERIFY(w->CheckBox1->text().contains('\n'));  // wraps in English
    QVERIFY(!w->Button5->toolTip().isEmpty());
    w->close();
    QVERIFY(Ini().find("Lang=1\r\n") != std::string::npos);

    // Lower-case "enu" is ignored; "Lang" 2 checks neither item.
    app::LanguageOverrideStore(Environment().languageOverrideFile).Write(*dir / "bin/tamberlo", "enu");
    WriteIni("[Condition]\r\nLang=2\r\n");
    Start();
    QCOMPARE(w->LangNum, 2);
    QVERIFY(!w->LANG0->isChecked() && !w->LANG1->isChecked());
  }

  void switchingLanguage() {
    Start();
    w->show();
    w->LANG0->trigger();  // already Japanese: nothing
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(relaunches, 0);
    w->LANG1->trigger();
    QCOMPARE(dialogs->messages, QStringList{U("言語変更を有効にするためプログラムを再起動します")});
    QCOMPARE(relaunches, 1);
    QVERIFY(Ini().find("Lang=1\r\n") != std::string::npos);
    QCOMPARE(app::LanguageOverrideStore(Environment().languageOverrideFile).Read(*dir / "bin/tamberlo"),
             std::string("ENU"));

    Start();
    QCOMPARE(w->LangNum, 1);
    w->show();
    w->LANG0->trigger();
    QCOMPARE(dialogs->messages, QStringList{"Restart the program for the language change to take effect"});
  }

  // A restart is due: it is asked for only when this run changed the
  // store, and happens only on Yes.
  void restartDueAtClose_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("lang");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::newRow("changed, yes") << true << 0 << true << U("PCを再起動しますか？");
    QTest::newRow("changed, no") << true << 0 << false << U("PCを再起動しますか？");
    QTest::newRow("changed, English") << true << 1 << true << "Restart the PC now?";
    QTest::newRow("unchanged") << false << 0 << true << QString();
  }
  void restartDueAtClose() {
    QFETCH(bool, changed);
    QFETCH(int, lang);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    Start();
    w->LangNum = lang;
    w->CheckBox1->setChecked(true);
    w->LastAccess.PCShutDownFlg = true;
    if (changed) w->LastAccess.NDisLAUpdWrites = {true, 0x80000000u, 0x80000001u};
    else w->LastAccess.NDisLAUpdWrites = {true, 0x80000001u, 0x80000001u};  // written back to what it was
    dialogs->confirmAnswers = {yes};
    w->show();
    w->close();
    // The box is saved unticked only for the restart that brings the new
    // value into force; with none offered it stays as it was.
    QVERIFY(Ini().find(changed ? "ChkBx1=0\r\n" : "ChkBx1=1\r\n") != std::string::npos);
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(dialogs->confirmations, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(access->restarts, changed && yes ? 1 : 0);
  }

  void failedWriteStillCloses() {
    Start();
    w->show();
    std::filesystem::remove(settings + "/tamberlo.ini");
    std::filesystem::create_directories(settings + "/tamberlo.ini");  // a folder the file cannot replace
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(!std::filesystem::exists(settings + "/$SrcPathLst.Txt"));  // the sequence ended there
    std::filesystem::remove_all(settings + "/tamberlo.ini");
  }

  // A history file planted as a link to a file the user may read (the
  // settings folder is one others can write to): nothing of that file
  // becomes an entry or a folder field, so nothing of it is saved in the
  // settings file at close.
  void plantedHistoryLinkBringsNothingIn() {
    const std::string secret = *dir / "secret";
    test::WriteFile(secret, "root:$6$hash:19000::::::\r\n");
    std::filesystem::create_symlink(secret, settings + "/$SrcPathLst.Txt");
    Start();
    QCOMPARE(w->ComboBox1->count(), 0);
    QCOMPARE(w->ComboBox1->currentText(), QString());
    w->show();
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY2(Ini().find("root:") == std::string::npos, Ini().c_str());
    QCOMPARE(test::ReadFile(secret), std::string("root:$6$hash:19000::::::\r\n"));
    QVERIFY(std::filesystem::is_symlink(settings + "/$SrcPathLst.Txt"));
  }

  // Width and Height are the window's outer size, frame included, when
  // they are applied and when they are saved: a first start is 640 x 480
  // outside, and a stored size comes back unchanged.
  void widthAndHeightAreTheOuterSize_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QSize>("outer");
    QTest::newRow("first start") << QString() << QSize(640, 480);
    QTest::newRow("stored") << "[Window]\r\nLeft=60\r\nTop=70\r\nWidth=700\r\nHeight=520\r\n" << QSize(700, 520);
    QTest::newRow("below the minimum") << "[Window]\r\nWidth=100\r\nHeight=100\r\n" << QSize(590, 300);
  }
  void widthAndHeightAreTheOuterSize() {
    QFETCH(QString, stored);
    QFETCH(QSize, outer);
    if (!stored.isEmpty()) WriteIni(stored.toStdString());
    for (int start = 0; start < 2; ++start) {  // the size saved is the size read
      Start();
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.get()));
      QTRY_COMPARE(w->frameGeometry().size(), outer);
      QVERIFY(w->frameGeometry().size() != w->size());  // the frame is there
      w->close();
      const std::string ini = Ini();
      QVERIFY2(ini.find("Width=" + std::to_string(outer.width()) + "\r\n") != std::string::npos, ini.c_str());
      QVERIFY2(ini.find("Height=" + std::to_string(outer.height()) + "\r\n") != std::string::npos, ini.c_str());
    }
  }

  void leftEdgeCorrection() {
    QCOMPARE(shell::CorrectedLeft(-3000, 640, 0, 1920), 0);
    QCOMPARE(shell::CorrectedLeft(1500, 640, 0, 1920), 1280);
    QCOMPARE(shell::CorrectedLeft(100, 640, 0, 1920), 100);
    QCOMPARE(shell::CorrectedLeft(-1000, 640, -1920, 3840), -1000);
  }

  void staleLockIsTakenOver() {
    const QString runtime = QString::fromStdString(*dir / "run");
    // A lock left by a killed instance: a process that took it and died.
    QDir().mkpath(runtime);
    const QByteArray lockPath = QFile::encodeName(runtime + "/tamberlo.lock");
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
      int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
      ::flock(fd, LOCK_EX);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    char byte;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t{1});
    ::close(ready[0]);
    ::close(ready[1]);
    shell::InstanceLock busy("tamberlo", runtime);
    QCOMPARE(busy.Acquire(), shell::InstanceLock::Result::kRunning);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    shell::InstanceLock lock("tamberlo", runtime);
    QCOMPARE(lock.Acquire(), shell::InstanceLock::Result::kAcquired);
    shell::InstanceLock other("other-name", runtime);  // another file name runs side by side
    QCOMPARE(other.Acquire(), shell::InstanceLock::Result::kAcquired);
  }

  // Another local user who made the lock's folder first (in /tmp, where
  // anyone can) gets nothing from it: the lock fails and says why, and no
  // file is created or opened through a link they planted.
  void lockFolderPreparedByAnotherUser() {
    if (::geteuid() != 0) QSKIP("needs root to play another user");
    const std::string shared = *dir / "tmp", folder = shared + "/tamberlo-0", victim = *dir / "made-through-link";
    ::mkdir(shared.c_str(), 0700);
    ::chmod(shared.c_str(), 01777);  // like /tmp
    ::chmod(dir->path().c_str(), 0755);
    struct Case {
      const char* name;
      std::function<void()> mine;    // prepared by this user first
      std::function<void()> theirs;  // then by the other user
      const char* why;
    };
    const Case cases[] = {
        {"their folder, open to all, a link planted", nullptr,
         [&] {
           ::mkdir(folder.c_str(), 0777);
           ::chmod(folder.c_str(), 0777);
           (void)!::symlink(victim.c_str(), (folder + "/tamberlo.lock").c_str());
         },
         "belongs to user 65534"},
        {"their private folder", nullptr, [&] { ::mkdir(folder.c_str(), 0700); }, "belongs to user 65534"},
        {"a link to their folder", nullptr,
         [&] {
           ::mkdir((shared + "/theirs").c_str(), 0777);
           (void)!::symlink((shared + "/theirs").c_str(), folder.c_str());
         },
         "is a link"},
        {"their file in the folder's place", nullptr, [&] { test::WriteFile(folder, "x"); }, "Not a directory"},
        {"my folder open to all, a link planted",
         [&] {
           ::mkdir(folder.c_str(), 0700);
           ::chmod(folder.c_str(), 0777);
         },
         [&] { (void)!::symlink(victim.c_str(), (folder + "/tamberlo.lock").c_str()); }, "mode 0777"},
    };
    for (const Case& c : cases) {
      if (c.mine) c.mine();
      QVERIFY2(test::AsAnotherUser(c.theirs), c.name);
      shell::InstanceLock lock("tamberlo", QString::fromStdString(folder));
      QVERIFY2(lock.Acquire() == shell::InstanceLock::Result::kFailed, c.name);
      QVERIFY2(lock.Why().contains(QString::fromUtf8(c.why)), qPrintable(QString::fromUtf8(c.name) + ": " + lock.Why()));
      QVERIFY2(!std::filesystem::exists(victim), c.name);
      std::filesystem::remove_all(folder);
      std::filesystem::remove_all(shared + "/theirs");
    }
    // Nothing there: the folder is made private and the lock taken.
    shell::InstanceLock lock("tamberlo", QString::fromStdString(folder));
    QCOMPARE(lock.Acquire(), shell::InstanceLock::Result::kAcquired);
    struct stat st{};
    QCOMPARE(::lstat(folder.c_str(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, 0700u);
    QCOMPARE(::lstat((folder + "/tamberlo.lock").c_str(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
  }

  // Run with another user's runtime folder in its environment (su, sudo
  // without a fresh login), the program leaves that folder alone and takes
  // its lock in /tmp/tamberlo-UID. /tmp is a tmpfs of the test's own.
  void runtimeFolderOfAnotherUserIsNotUsed() {
    if (::geteuid() != 0) QSKIP("needs root to play another user");
    pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        ::_exit(77);
      }
      ::mkdir("/tmp/run-1000", 0700);
      (void)!::chown("/tmp/run-1000", 65534, 65534);
      ::setenv("XDG_RUNTIME_DIR", "/tmp/run-1000", 1);
      shell::InstanceLock lock("tamberlo");
      const bool ok = lock.LockPath() == QStringLiteral("/tmp/tamberlo-0/tamberlo.lock") &&
                      lock.Acquire() == shell::InstanceLock::Result::kAcquired &&
                      !std::filesystem::exists("/tmp/run-1000/tamberlo.lock");
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) QSKIP("no mount namespace here");
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  // The program refuses to start in a lock folder others can reach: the
  // fixed message in a box, the reason on standard error.
  void refusedStartSaysWhy() {
    const std::string runtime = *dir / "open-run", victim = *dir / "made-through-link";
    ::mkdir(runtime.c_str(), 0700);
    ::chmod(runtime.c_str(), 0777);
    QCOMPARE(::symlink(victim.c_str(), (runtime + "/tamberlo.lock").c_str()), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(*dir / "A"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TAMBERLO_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("mode 0777"), 10000);
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(err.contains(QFile::encodeName(QString::fromStdString(runtime))), err.constData());
    QVERIFY(!std::filesystem::exists(victim));
    QVERIFY(!std::filesystem::exists(runtime + "/tamberlo.socket"));
  }

  // --help and --version print and end without a display (no DISPLAY, no
  // platform named): the GNU form of the version, the usage; the first of
  // them counts, Qt's options around them do not, and nothing after "--".
  void helpAndVersionNeedNoDisplay() {
    const QString version = QString::fromStdString(app::VersionText("tamberlo"));
    const QString usage = QString::fromStdString(app::WindowUsageText());
    struct Case {
      QStringList args;
      QString out;
    };
    const Case cases[] = {
        {{"--version"}, version},          {{"-V"}, version},
        {{"--help"}, usage},               {{"-h"}, usage},
        {{"-style", "fusion", "--version", "--help"}, version},
        {{"--help", "--version"}, usage},
    };
    QVERIFY(version.startsWith(QStringLiteral("tamberlo ") + QStringLiteral(TAMBERLO_VERSION) + "\nCopyright (C) "));
    QCOMPARE(version.split('\n')[2].left(12), QStringLiteral("License MIT:"));
    QVERIFY(usage.startsWith(QStringLiteral("Usage: tamberlo [OPTION]...\n")));
    for (const Case& c : cases) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
      env.insert("XDG_RUNTIME_DIR", QString::fromStdString(*dir / "run-info"));
      env.insert("XDG_CONFIG_HOME", QString::fromStdString(*dir / "A"));
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(TAMBERLO_PROGRAM), c.args);
      QVERIFY(program.waitForFinished(10000));
      const QByteArray err = program.readAllStandardError();
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QVERIFY2(program.exitCode() == 0, err.constData());
      QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), c.out);
      QVERIFY2(err.isEmpty(), err.constData());
    }
    // "--" ends the options: after it, --version is no request (the window
    // would open; without a display it cannot).
    QVERIFY(!app::WindowInfoRequested(3, std::array<const char*, 3>{"tamberlo", "--", "--version"}.data()));
    QVERIFY(!app::WindowInfoRequested(2, std::array<const char*, 2>{"tamberlo", "--versions"}.data()));
  }

  // Started with standard output closed, the window program finds it open
  // on /dev/null, so nothing it opens later takes the number 1.
  void startedWithoutStandardOutput() {
    const std::string runtime = *dir / "run";
    std::filesystem::create_directories(runtime);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (*dir / "A").c_str(), 1);
      ::close(1);
      ::execl(TAMBERLO_PROGRAM, "tamberlo", static_cast<char*>(nullptr));
      ::_exit(99);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(runtime + "/tamberlo.socket")), 10000);
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/1";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    QCOMPARE(QString::fromUtf8(target, n < 0 ? 0 : n), QStringLiteral("/dev/null"));
  }

  // SIGTERM and SIGHUP close the window through its close sequence: the
  // settings file is written and the program ends normally.
  void terminationSignalsCloseTheWindow() {
    for (int signal : {SIGTERM, SIGHUP}) {
      const std::string settingsFolder = *dir / "A/Vellmoor/Ostrel(x64)";
      std::filesystem::remove_all(*dir / "A/Vellmoor");
      std::filesystem::create_directories(settingsFolder);
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("QT_QPA_PLATFORM", "offscreen");
      env.insert("XDG_RUNTIME_DIR", QString::fromStdString(*dir / "run"));
      env.insert("XDG_CONFIG_HOME", QString::fromStdString(*dir / "A"));
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(TAMBERLO_PROGRAM), {});
      QVERIFY(program.waitForStarted());
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(*dir / "run/tamberlo.socket")), 10000);
      ::kill(static_cast<pid_t>(program.processId()), signal);
      QVERIFY(program.waitForFinished(10000));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);
      QVERIFY(std::filesystem::exists(settingsFolder + "/tamberlo.ini"));
    }
  }

  // A session that ends while the start-up's error box is up (a bad
  // "NDisLAUpd"): the box is answered, the close sequence writes the
  // settings and the histories, and the program ends. The signal is sent
  // once the program has taken SIGTERM and SIGHUP over.
  void terminationDuringTheStartUpError() {
    for (int signal : {SIGTERM, SIGHUP}) {
      const std::string settingsFolder = *dir / "A/Vellmoor/Ostrel(x64)";
      std::filesystem::remove_all(*dir / "A/Vellmoor");
      std::filesystem::create_directories(settingsFolder);
      test::WriteFile(settingsFolder + "/tamberlo.ini", "[Condition]\r\nNDisLAUpd=XYZ\r\n");
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("QT_QPA_PLATFORM", "offscreen");
      env.insert("XDG_RUNTIME_DIR", QString::fromStdString(*dir / "run"));
      env.insert("XDG_CONFIG_HOME", QString::fromStdString(*dir / "A"));
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(TAMBERLO_PROGRAM), {});
      QVERIFY(program.waitForStarted());
      const std::string status = "/proc/" + std::to_string(program.processId()) + "/status";
      auto caught = [&] {
        const std::string text = test::ReadFile(status);
        const std::size_t at = text.find("SigCgt:");
        return at != std::string::npos && (std::stoull(text.substr(at + 7), nullptr, 16) & 0x4001u) == 0x4001u;
      };
      QTRY_VERIFY_WITH_TIMEOUT(caught(), 10000);
      ::kill(static_cast<pid_t>(program.processId()), signal);
      const bool ended = program.waitForFinished(10000);
      if (!ended) program.kill();
      QVERIFY2(ended, "the program went on behind its box");
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);
      const std::string ini = test::ReadFile(settingsFolder + "/tamberlo.ini");
      QVERIFY2(ini.find("Width=") != std::string::npos, ini.c_str());
      QVERIFY(ini.find("NDisLAUpd=XYZ") != std::string::npos);  // no value read: the stored text stays
      QVERIFY(std::filesystem::exists(settingsFolder + "/$SrcPathLst.Txt"));
      QVERIFY(program.readAllStandardError().contains("XYZ"));  // the answered box's text
      QVERIFY(!std::filesystem::exists(*dir / "run/tamberlo.socket"));
    }
  }

  // A signal while the end report or the continue question is up (the real
  // boxes, offscreen): the box is answered by its safe default (the
  // question as No, so the initial value is restored at once), the run's
  // last step runs, and then the close sequence.
  void terminationWhileARunsBoxIsUp_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("restores");  // writes of the initial value: after the run and at close
    QTest::newRow("end report, SIGTERM") << int(SIGTERM) << U("コピー処理が完了しました") << 2;
    QTest::newRow("question, SIGHUP") << int(SIGHUP) << U("引き続きコピー処理あるいは\nチェックを実行しますか?") << 2;
  }
  void terminationWhileARunsBoxIsUp() {
    QFETCH(int, signal);
    QFETCH(QString, box);
    QFETCH(int, restores);
    class Store : public lastaccess::ILastAccessStore {
     public:
      lastaccess::ReadOutcome Read() override { return {}; }
      lastaccess::WriteOutcome Write(std::uint32_t value) override {
        writes.push_back(value);
        return {lastaccess::WriteOutcome::kWritten, {}};
      }
      bool Writable() const override { return true; }
      std::vector<std::uint32_t> writes;
    } writable;
    WriteIni("[Condition]\r\nNDisLAUpd=80000002\r\n");
    window::QtDialogs boxes;
    access = std::make_unique<FakeAccess>();
    w = std::make_unique<window::TFrmTmbrl>(boxes, writable);
    sh = std::make_unique<shell::Shell>(*w, boxes, *access, Environment());
    w->closeQuery = [this] {
      w->LastAccess.CloseQuery();
      return true;
    };
    sh->FormCreate();
    const std::unique_ptr<shell::TerminationSignals> termination = shell::CloseOnTermination(boxes, *w);
    QVERIFY(!termination->Start());
    w->LastAccess.pause = [](int) {};
    test::WriteFile(*dir / "src/a.txt", "a");
    std::filesystem::create_directories(*dir / "dst");
    w->ComboBox1->setEditText(QString::fromStdString(*dir / "src"));
    w->ComboBox2->setEditText(QString::fromStdString(*dir / "dst"));
    w->CheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    w->show();
    QStringList seen;
    bool sent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* up = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!up || (!seen.isEmpty() && seen.last() == up->text())) return;
      seen << up->text();
      if (up->text() == box && !sent) {
        sent = true;
        ::kill(::getpid(), signal);
      } else if (!sent) {
        up->button(QMessageBox::Ok) ? up->button(QMessageBox::Ok)->click() : up->button(QMessageBox::Yes)->click();
      }
    });
    watch.start(20);
    QTimer::singleShot(0, w.get(), [this] { w->Button1->click(); });
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    watch.stop();
    QVERIFY(sent);
    QCOMPARE(seen.last(), box);  // no box after the signal was shown
    QCOMPARE(writable.writes, std::vector<std::uint32_t>(restores, 0x80000002u));
    QVERIFY2(Ini().find("Width=") != std::string::npos, Ini().c_str());
    QVERIFY(std::filesystem::exists(settings + "/$SrcPathLst.Txt"));
    QVERIFY(w->Button1->isEnabled());  // the run's last step ran
    sh.reset();
    w.reset();
  }

  void secondStartHandsOver() {
    const QString program = QStringLiteral(TAMBERLO_PROGRAM);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(*dir / "run"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(*dir / "A"));  // settings go to candidate A
    std::filesystem::rename(*dir / "A/Vellmoor", *dir / "A/Vellmoor-x");
    std::filesystem::create_directories(*dir / "A/Vellmoor/Ostrel(x64)");
    QProcess first, second;
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(*dir / "run/tamberlo.socket")), 10000);
    second.start(program, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
    if (first.state() != QProcess::NotRunning) first.kill();
  }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
