// The main window, offscreen, with scripted dialogs and small real trees.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include "app/last_run.h"
#include "lastaccess/last_access_setting.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "scripted_dialogs.h"
#include "test_util.h"
#include "version.h"
#include "window/OK_Close.h"
#include "window/Tmbrl.h"
#include "window/histogram_dialog.h"

using namespace tamberlo;
using window::TFrmTmbrl;

namespace {

class FakeStore : public lastaccess::ILastAccessStore {
 public:
  lastaccess::ReadOutcome Read() override { return {}; }
  lastaccess::WriteOutcome Write(std::uint32_t value) override {
    writes.push_back(value);
    return {lastaccess::WriteOutcome::kWritten, {}};
  }
  bool Writable() const override { return true; }
  std::vector<std::uint32_t> writes;
};

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir;
  window::ScriptedDialogs* dialogs = nullptr;
  FakeStore* store = nullptr;
  TFrmTmbrl* w = nullptr;
  window::TOKRightDlg* okRight = nullptr;
  QString src, dst;

  static int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void Run() {
    w->ComboBox1->setEditText(src);
    w->ComboBox2->setEditText(dst);
    w->Button1Click();
  }
  void CheckIdle() {
    QVERIFY(w->Button1->isEnabled());
    QVERIFY(w->BitBtn1->isEnabled());
    QVERIFY(w->Button6->isHidden());
    QVERIFY(!w->Button6->isEnabled());
  }

 private slots:
  void init() {
    platform::SetLegacyCodePage(932);
    dir = std::make_unique<test::TempDir>();
    src = QString::fromStdString(*dir / "src");
    dst = QString::fromStdString(*dir / "dst");
    test::WriteFile(*dir / "src/a.bin", std::string(1048576, 'a'));
    test::WriteFile(*dir / "src/sub/b.bin", std::string(1048576, 'b'));
    test::WriteFile(*dir / "src/sub/c.bin", std::string(1048576, 'c'));
    std::filesystem::create_directories(*dir / "dst");
    dialogs = new window::ScriptedDialogs;
    store = new FakeStore;
    w = new TFrmTmbrl(*dialogs, *store);
    okRight = new window::TOKRightDlg(w);
    w->SetAbortDialog(okRight);
    w->SetWalkPumpInterval(0);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    w->show();
  }
  void cleanup() {
    delete w;
    delete dialogs;
    delete store;
    dir.reset();
  }

  void initialState() {
    QCOMPARE(w->windowTitle(), QStringLiteral("Tamberlo"));
    QVERIFY(w->Memo1->isHidden());
    QVERIFY(w->Button4->isHidden());
    QCOMPARE(w->Button3->text(), U("長いファイル名のリスト"));
    CheckIdle();
    QCOMPARE(w->RadioItemIndex(), 0);
    QVERIFY(w->Button5->toolTip().isEmpty());  // hints only in English
    w->SetLangNum(1);
    QVERIFY(!w->Button5->toolTip().isEmpty());
    QCOMPARE(w->Button3->text(), QStringLiteral("Long Filename List"));
  }

  void folderChecks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("message");
    QTest::newRow("both empty") << "" << "" << 0 << U("転送フォルダーを設定してください");
    QTest::newRow("source empty") << "" << "/x" << 1 << "Please set the transfer source folder";
    QTest::newRow("destination empty") << "/x" << "" << 0 << U("転送先フォルダーを設定してください");
    QTest::newRow("same text") << "/nope" << "/nope" << 1 << "The source and destination are the same folder";
    QTest::newRow("no destination") << "SRC" << "/nope" << 0 << U("転送先フォルダーがありません");
    QTest::newRow("no source") << "/nope" << "DST" << 1 << "There is no source folder";
  }
  void folderChecks() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(int, lang);
    QFETCH(QString, message);
    source.replace("SRC", src);
    destination.replace("DST", dst);
    w->SetLangNum(lang);
    w->Memo1->appendPlainText("old line");
    w->ComboBox1->setEditText(source);
    w->ComboBox2->setEditText(destination);
    w->Button1Click();
    QCOMPARE(dialogs->messages, QStringList{message});
    QVERIFY(w->Button1->isEnabled());
    QVERIFY(w->BitBtn1->isEnabled());
    QVERIFY(!w->Button6->isHidden());  // visible but disabled
    QVERIFY(!w->Button6->isEnabled());
    QVERIFY(w->Memo1->document()->isEmpty());
  }

  void copyRunAndCapacityCheck() {
    w->JvCheckBox1->setChecked(true);
    Run();
    QCOMPARE(dialogs->messages, QStringList{U("チェックが完了しました")});
    QCOMPARE(w->ProcessedList().Count(), std::size_t{3});
    QCOMPARE(w->StatusPanelText(0), QStringLiteral("  files:3 / 3.00      (MB)"));
    QVERIFY(test::ListTree(*dir / "dst").empty());
    CheckIdle();

    w->JvCheckBox1->setChecked(false);
    w->SetLangNum(1);
    Run();
    QCOMPARE(dialogs->messages.last(), QStringLiteral("Copy process completed"));
    QCOMPARE(test::ReadFile(*dir / "dst/sub/c.bin"), std::string(1048576, 'c'));
    QCOMPARE(w->windowTitle(), QStringLiteral("Tamberlo"));
    CheckIdle();
  }

  void smallTotalShowsAsZero() {
    std::filesystem::remove_all(*dir / "src");
    test::WriteFile(*dir / "src/small.txt", std::string(4000, 's'));
    Run();
    QCOMPARE(w->StatusPanelText(0), QStringLiteral("  files:1 / 0.00      (MB)"));
  }

  void problemsInTheEndReport() {
    ::symlink("nowhere", (*dir / "src/dangling").c_str());
    Run();
    QCOMPARE(dialogs->messages.last(),
             U("コピー処理が完了しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります"));
    QCOMPARE(w->Memo1->toPlainText(), QString::fromStdString(*dir / "dst/dangling --- ") +
                                          QString::number(dst.size() + 9));
  }

  void abortFromTheDialog() {
    w->JvCheckBox1->setChecked(true);
    bool enabledByOk = false;
    QTimer::singleShot(0, w, [&] {
      w->Button6Click();
      QVERIFY(okRight->isVisible());
      okRight->OKBtn->click();
      enabledByOk = w->BitBtn1->isEnabled();
    });
    Run();
    QVERIFY(enabledByOk);
    QCOMPARE(dialogs->messages, QStringList{U("チェックを中断しました")});
    QVERIFY(w->ProcessedList().Count() < 3);
    QVERIFY(!okRight->isVisible());
    CheckIdle();
  }

  // Inside one large file the window's waiting work runs between chunks:
  // Stop's question comes up while the file is being copied, and OK still
  // lets that file finish before the run stops.
  void stopInsideALargeFile() {
    std::filesystem::remove_all(*dir / "src");
    const std::string content(24 << 20, 'L');  // three chunks of real data
    test::WriteFile(*dir / "src/large.bin", content);
    bool copyingWhenAsked = false;
    QTimer::singleShot(0, w, [&] {
      std::error_code ec;
      copyingWhenAsked = w->Running() && std::filesystem::file_size(*dir / "dst/large.bin", ec) != content.size();
      w->Button6Click();
      okRight->OKBtn->click();
    });
    Run();
    QVERIFY(copyingWhenAsked);
    QCOMPARE(dialogs->messages, QStringList{U("コピー処理を中断しました")});
    QVERIFY(test::ReadFile(*dir / "dst/large.bin") == content);  // the current file was finished
  }

  // During a large run the list stays painted with its newest rows in
  // sight, each time the window lets waiting work run.
  void listStaysPaintedWithTheNewestRows() {
    std::filesystem::remove_all(*dir / "src");
    for (int d = 0; d < 30; ++d) {
      for (int f = 0; f < 100; ++f) {
        test::WriteFile(*dir / ("src/d" + std::to_string(d) + "/f" + std::to_string(f)), "x");
      }
    }
    w->JvCheckBox1->setChecked(true);
    int samples = 0, newestInSight = 0, painted = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, w, [&] {
      const int rows = w->JvListBox1->model()->rowCount();
      if (!w->Running() || rows < 2500 || samples >= 3) return;
      ++samples;
      QAbstractItemView* list = w->JvListBox1;
      const QRect newest = list->visualRect(list->model()->index(rows - 1, 0));
      if (list->viewport()->rect().contains(newest)) ++newestInSight;
      const QImage shot = list->viewport()->grab().toImage();
      const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
      int ink = 0;
      for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width() / 2; x += 2) ink += shot.pixel(x, y) != background;
      }
      if (ink > 100) ++painted;
    });
    probe.start(0);
    Run();
    QCOMPARE(samples, 3);
    QCOMPARE(newestInSight, 3);
    QCOMPARE(painted, 3);
  }

  // An entry wider than the list can be scrolled to its end, and every
  // row is as high as one line of the list's font.
  void longEntryScrollsIntoView() {
    const std::string name = std::string(200, 'n') + ".txt";
    test::WriteFile(*dir / ("src/sub/" + name), "x");
    w->JvCheckBox1->setChecked(true);
    Run();
    QCOMPARE(w->ProcessedList().Count(), std::size_t{4});
    QTableView* list = w->JvListBox1;
    const int widest = list->fontMetrics().horizontalAdvance(QString::fromStdString(*dir / ("src/sub/" + name)));
    QVERIFY(list->columnWidth(0) >= widest);
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    QVERIFY(list->columnViewportPosition(0) + list->columnWidth(0) <= list->viewport()->width() + 1);
    for (int row = 0; row < 4; ++row) QCOMPARE(list->rowHeight(row), list->fontMetrics().height() + 2);

    // The next run's short entries fill the list's width again.
    std::filesystem::remove(*dir / ("src/sub/" + name));
    Run();
    QCOMPARE(list->columnWidth(0), list->viewport()->width());
  }

  // With the refresh spacing of real use, the walk's entries reach the list
  // in batches: every file is there once, batches join without a gap, the
  // status line ends with the run's own figures, and an entry longer than
  // all before it, met after the list was first fitted, still widens it.
  void batchesJoinAndALateLongEntryWidensTheList() {
    std::filesystem::remove_all(*dir / "src");
    std::set<std::string> shortFiles;
    for (int d = 0; d < 30; ++d) {
      for (int f = 0; f < 100; ++f) {
        const std::string path = *dir / ("src/d" + std::to_string(d) + "/f" + std::to_string(f));
        test::WriteFile(path, std::string(1000, 'x'));
        shortFiles.insert(path);
      }
    }
    const std::string longName = std::string(200, 'n') + ".txt";
    // The window pumps at every entry (a walk over a warm cache can end
    // within one 10 ms pump interval, before any refresh); each pump then
    // flushes what came since the last.
    w->SetWalkPumpInterval(0);
    w->JvCheckBox1->setChecked(true);
    QAbstractItemModel* model = w->JvListBox1->model();
    std::vector<std::pair<int, int>> announced;
    connect(model, &QAbstractItemModel::rowsInserted, w,
            [&](const QModelIndex&, int first, int last) { announced.push_back({first, last}); });
    // Once the walk has listed a few files (and the list has been fitted to
    // them), a long name comes into every folder: those not yet walked list
    // it later in the run.
    int widthBefore = -1;
    QTimer probe;
    connect(&probe, &QTimer::timeout, w, [&] {
      if (!w->Running() || w->ProcessedList().Count() == 0) return;
      if (widthBefore < 0 && model->rowCount() > 0) {
        widthBefore = w->JvListBox1->columnWidth(0);
        for (int d = 0; d < 30; ++d) test::WriteFile(*dir / ("src/d" + std::to_string(d) + "/" + longName), "y");
      }
    });
    probe.start(0);
    Run();
    probe.stop();
    QCOMPARE(dialogs->messages, QStringList{U("チェックが完了しました")});

    const std::size_t count = w->ProcessedList().Count();
    QCOMPARE(model->rowCount(), static_cast<int>(count));
    QVERIFY(announced.size() > 1);  // more than one batch
    int next = 0;
    for (const auto& [first, last] : announced) {
      QCOMPARE(first, next);
      next = last + 1;
    }
    QCOMPARE(next, static_cast<int>(count));
    std::set<std::string> rows;
    std::size_t longOnes = 0;
    int widest = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const QString text = model->index(static_cast<int>(i), 0).data().toString();
      QCOMPARE(text, QString::fromStdString(w->ProcessedList().At(i)));
      QVERIFY2(rows.insert(text.toStdString()).second, qPrintable(text));  // once
      if (text.endsWith(QString::fromStdString(longName))) ++longOnes;
      widest = std::max(widest, w->JvListBox1->fontMetrics().horizontalAdvance(text));
    }
    for (const std::string& path : shortFiles) QVERIFY2(rows.count(path), path.c_str());
    QCOMPARE(rows.size(), shortFiles.size() + longOnes);

    // The long entries came after the first fit, and the list fits them.
    QVERIFY(widthBefore > 0);
    QVERIFY(longOnes > 0);
    QVERIFY(widthBefore < widest);
    QVERIFY(w->JvListBox1->columnWidth(0) >= widest);

    // The status line ends with the whole run's figures: 3,000 files of
    // 1,000 bytes and the long ones of one byte.
    QCOMPARE(w->StatusPanelText(0), QStringLiteral("  files:%1 / 2.86      (MB)").arg(count));
  }

  void cancelLetsTheRunGoOn() {
    QTimer::singleShot(0, w, [&] {
      w->Button6Click();
      okRight->CancelBtn->click();
    });
    Run();
    QCOMPARE(dialogs->messages, QStringList{U("コピー処理が完了しました")});
    QCOMPARE(w->ProcessedList().Count(), std::size_t{3});
  }

  void capacityBoxChangedDuringTheRun() {
    QTimer::singleShot(0, w, [&] { w->JvCheckBox1->setChecked(true); });
    Run();
    QCOMPARE(dialogs->messages, QStringList{U("チェックが完了しました")});
  }

  void continueQuestion_data() {
    QTest::addColumn<bool>("capacity");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<unsigned>("initial");
    QTest::addColumn<bool>("restore");
    // The window's boxes reach the question; the whole table is the
    // layer's (TreeCopyTest.ContinueQuestion...).
    QTest::newRow("check, yes") << true << true << 0x80000001u << false;
    QTest::newRow("copy, no, differs") << false << false << 0x80000000u << true;
  }
  void continueQuestion() {
    QFETCH(bool, capacity);
    QFETCH(bool, answer);
    QFETCH(unsigned, initial);
    QFETCH(bool, restore);
    w->CheckBox1->setChecked(true);
    w->DateTimePicker1->setDate(QDate(2000, 1, 1));
    w->JvCheckBox1->setChecked(capacity);
    w->LastAccess.OrgNDisLAUpd = initial;
    w->LastAccess.CrntNDisLAUpd = 0x80000001u;
    dialogs->confirmAnswers = {answer};
    Run();
    QCOMPARE(dialogs->confirmations.size(), 1);
    QCOMPARE(dialogs->confirmations[0], capacity ? U("引き続きコピー処理を\r\n実行しますか?")
                                                 : U("引き続きコピー処理あるいは\r\nチェックを実行しますか?"));
    QCOMPARE(w->LastAccess.PCShutDownFlg, restore);
    if (restore) {
      QCOMPARE(store->writes, (std::vector<std::uint32_t>{initial == 0 ? 0x80000000u : initial}));
      QCOMPARE(w->LastAccess.OrgNDisLAUpd, initial);  // a copy was written, not the field
      QCOMPARE(dialogs->messages.last(), U("プログラムを終了後\r\nPCを再起動します"));
      QCOMPARE(w->LastAccess.CrntNDisLAUpd, 0x80000001u);
    } else {
      QVERIFY(store->writes.empty());
      QCOMPARE(dialogs->messages.size(), 1);
    }
    CheckIdle();
  }

  void viewToggleAndSave() {
    QCOMPARE(w->Button3->text(), U("長いファイル名のリスト"));
    w->Button3Click();
    QVERIFY(w->Memo1->isVisible());
    QVERIFY(w->Button4->isVisible());
    QCOMPARE(w->Button3->text(), U("List Viewにもどる"));
    w->SetLangNum(1);
    w->Button3Click();
    QVERIFY(w->Memo1->isHidden());
    QCOMPARE(w->Button3->text(), QStringLiteral("Long Filename List"));
    w->Button3Click();
    QCOMPARE(w->Button3->text(), QStringLiteral("Return to List View"));

    // A run started in the long-name view returns to the processed list.
    w->SetLangNum(0);
    ::symlink("nowhere", (*dir / "src/資料").c_str());
    Run();
    QVERIFY(w->Memo1->isHidden());
    QCOMPARE(w->Button3->text(), U("長いファイル名のリスト"));

    const QString saved = QString::fromStdString(*dir / "saved.txt");
    dialogs->saveAnswer = saved;
    w->Button4Click();
    QCOMPARE(dialogs->saveRequests.back().startFolder, dst);
    QCOMPARE(dialogs->saveRequests.back().defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(dialogs->saveRequests.back().filter, U("Txtファイル(*.txt)"));
    const std::string expected =
        *dir / "dst/\x8E\x91\x97\xBF --- " + std::to_string(dst.size() + 5) + "\r\n";
    QCOMPARE(test::ReadFile(saved.toStdString()), expected);

    // A file that cannot be written: an error naming it, nothing changed.
    dialogs->saveAnswer = QString::fromStdString(*dir / "no-such-folder/x.txt");
    w->Button4Click();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors[0].contains("no-such-folder/x.txt"));
    QVERIFY(!w->Memo1->document()->isEmpty());
  }

  // The real confirmation box: the toolkit's title and words in the
  // window's language, No preselected, and the answer as given.
  void confirmationBoxWords_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<bool>("pressYes");
    QTest::newRow("Japanese, No") << 0 << U("確認") << U("はい(&Y)") << U("いいえ(&N)") << false;
    QTest::newRow("English, Yes") << 1 << "Confirm" << "&Yes" << "&No" << true;
  }
  void confirmationBoxWords() {
    QFETCH(int, lang);
    QFETCH(QString, title);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(bool, pressYes);
    window::QtDialogs real;
    real.SetLangNum(lang);
    QString seenTitle, seenYes, seenNo;
    bool noIsDefault = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      seenTitle = box->windowTitle();
      seenYes = box->button(QMessageBox::Yes)->text();
      seenNo = box->button(QMessageBox::No)->text();
      noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
      box->button(pressYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QCOMPARE(real.Confirm("Go on?"), pressYes);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenYes, yes);
    QCOMPARE(seenNo, no);
    QVERIFY(noIsDefault);
  }

  // Each date picker is one tab stop; the arrow keys move between its
  // year, month and day, and up and down change the field chosen.
  void datePickerKeys() {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    for (QDateEdit* picker : {w->DateTimePicker1, w->DateTimePicker2, w->DateTimePicker3}) picker->setEnabled(true);
    w->CheckBox1->setFocus();
    QWidget* expected[] = {w->DateTimePicker1, w->CheckBox2, w->DateTimePicker2, w->CheckBox3,
                           w->DateTimePicker3, w->Button1};
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w->DateTimePicker3);

    QDateEdit* picker = w->DateTimePicker1;
    picker->setDate(QDate(2024, 1, 31));
    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(picker, Qt::Key_Right);
    QCOMPARE(picker->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->date(), QDate(2024, 2, 29));
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Right);  // stays on the last field
    QCOMPARE(picker->currentSection(), QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->date(), QDate(2024, 2, 28));
    QTest::keyClick(picker, Qt::Key_Left);
    QTest::keyClick(picker, Qt::Key_Left);
    QCOMPARE(picker->currentSection(), QDateTimeEdit::YearSection);
  }

  void closingDuringARunStopsItFirst() {
    for (int i = 0; i < 50; ++i) test::WriteFile(*dir / ("src/more/f" + std::to_string(i)), "x");
    QTimer::singleShot(0, w, [&] { w->close(); });
    Run();
    QVERIFY(!w->isVisible());
    QVERIFY(!w->Running());
    QVERIFY(dialogs->messages.isEmpty());  // no report for a window that is closing
    QVERIFY(w->ProcessedList().Count() < 53);
  }

  // The window carries the program's own icon in every size of data/icons
  // (what the task bar shows), not the generic one.
  void programIcon() {
    const QIcon icon = w->windowIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 48, 64, 128, 256}) {
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
      const QImage file(QStringLiteral(TAMBERLO_SOURCE_DIR "/data/icons/tamberlo-%1.png").arg(size));
      QVERIFY(!file.isNull());
      QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
               file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
  }

  // The histogram of the source folder: no dialog without a source; a
  // click on a bar sets its day into the kind's picker and ticks its box.
  void histogramDialog() {
    // (no meta-object of its own: found by its name)
    auto find = [this] { return static_cast<window::HistogramDialog*>(w->findChild<QDialog*>("HistogramDialog")); };
    w->ComboBox1->setEditText(QString());
    w->HistogramItem->trigger();
    w->ComboBox1->setEditText(src + "/none");
    w->HistogramItem->trigger();
    QCOMPARE(dialogs->messages,
             (QStringList{U("転送元フォルダーを設定してください"), U("転送元フォルダーがありません")}));
    QVERIFY(!find());

    test::SetTimes(*dir / "src/a.bin", 1714564800, 1714564800);      // 2024-05-01 12:00 UTC
    test::SetTimes(*dir / "src/sub/b.bin", 1714564800, 1718020800);  // 2024-06-10 12:00 UTC
    test::SetTimes(*dir / "src/sub/c.bin", 1714564800, 1718020800);
    w->ComboBox1->setEditText(src);
    w->ComboBox2->setEditText(dst);
    w->CheckBox2->setChecked(false);
    w->DateTimePicker2->setDate(QDate(2020, 1, 1));
    w->HistogramItem->trigger();
    auto* dialog = find();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->ByDay().files == 3 && !dialog->Walking());
    QCOMPARE(dialog->KindBox->currentIndex(), 1);  // modified date first
    QCOMPARE(dialog->Chart->Buckets().size(), std::size_t(2));
    QVERIFY(dialog->Summary->text().startsWith(U("3 ファイル / 3.00 MB")));
    // Plenty of room on the destination: the mark stands at the first bar.
    QVERIFY(dialog->Summary->text().contains(U("転送先の空き ")));
    QCOMPARE(app::DayText(*dialog->Mark()), std::string("2024-05-01"));
    QTest::mouseClick(dialog->Chart->viewport(), Qt::LeftButton, {}, QPoint(dialog->Chart->BarLeft(1) + 2, 50));
    QCOMPARE(w->DateTimePicker2->date(), QDate(2024, 6, 10));
    QVERIFY(w->CheckBox2->isChecked());
    // By month, on the access date: one bar, its first day.
    dialog->StepBox->setCurrentIndex(2);
    dialog->KindBox->setCurrentIndex(0);
    QCOMPARE(dialog->Chart->Buckets().size(), std::size_t(1));
    QTest::mouseClick(dialog->Chart->viewport(), Qt::LeftButton, {}, QPoint(dialog->Chart->BarLeft(0) + 2, 50));
    QCOMPARE(w->DateTimePicker1->date(), QDate(2024, 5, 1));
    QVERIFY(w->CheckBox1->isChecked());
    dialog->CloseButton->click();
    QTRY_VERIFY(!find());
  }

  // The chart of thirty years of days: both axes carry ticks and labels,
  // the running total has its own scale (the whole total, far above the
  // highest bar), narrow days share pixel columns; hovering shows a
  // bucket's days, files and bytes; the wheel and a drag zoom to dates
  // and Reset shows them all again; the fit and the chosen cut-off are
  // marked. All through real mouse events on the chart.
  void histogramChart() {
    auto find = [this] { return static_cast<window::HistogramDialog*>(w->findChild<QDialog*>("HistogramDialog")); };
    std::filesystem::remove_all(*dir / "src");
    // A file every 11 days from 1995 to 2024, its size growing with the day.
    const QDate first(1995, 1, 2);
    int made = 0;
    for (QDate day = first; day < QDate(2025, 1, 1); day = day.addDays(11), ++made) {
      const std::string path = *dir / ("src/f" + std::to_string(made));
      test::WriteFile(path, std::string(1000 + made, 'x'));
      const std::int64_t at = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
      test::SetTimes(path, at, at);
    }
    w->ComboBox1->setEditText(src);
    w->ComboBox2->setEditText(dst);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2010, 3, 1));
    w->HistogramItem->trigger();
    auto* dialog = find();
    QVERIFY(dialog);
    dialog->resize(900, 520);
    QTRY_VERIFY(dialog->ByDay().files == static_cast<std::uint64_t>(made) && !dialog->Walking());
    dialog->MeasureBox->setCurrentIndex(1);  // files: one a day
    window::HistogramChart* chart = dialog->Chart;
    QCOMPARE(chart->Buckets().size(), std::size_t(made));
    // Axes: dates below, ticks and labels on each; the total on the right.
    QVERIFY(chart->DateAxis->tickCount() >= 4);
    QVERIFY(chart->DateAxis->labelsVisible() && chart->BarAxis->labelsVisible() && chart->TotalAxis->labelsVisible());
    QVERIFY(chart->BarAxis->tickCount() >= 3 && chart->TotalAxis->tickCount() >= 3);
    QCOMPARE(chart->Total->attachedAxes(), (QList<QAbstractAxis*>{chart->DateAxis, chart->TotalAxis}));
    QVERIFY(chart->TotalAxis->alignment() == Qt::AlignRight && chart->BarAxis->alignment() == Qt::AlignLeft);
    QVERIFY(chart->BarAxis->max() >= 1 && chart->BarAxis->max() < 5);  // one file a day
    QVERIFY(chart->TotalAxis->max() >= made && chart->TotalAxis->max() < 2 * made);
    QCOMPARE(chart->Total->at(0).y(), double(made));
    // 30 years in under 900 pixels: the days share columns.
    QVERIFY(chart->BarsShown().size() <= static_cast<std::size_t>(chart->viewport()->width()));
    QVERIFY(chart->BarsShown().size() > 300);
    QCOMPARE(chart->FirstShown(), first);
    QVERIFY(!dialog->ResetButton->isEnabled());
    // The window's ticked date condition is the chosen cut-off, marked.
    QCOMPARE(app::DayText(*chart->Chosen()), std::string("2010-03-01"));
    auto markedAt = [chart](const app::CalendarDay& day) {
      const QImage shot = chart->viewport()->grab().toImage();
      const int x = chart->DayX(day);
      int marked = 0;
      for (int dx = -1; dx <= 1; ++dx) {
        if (shot.pixelColor(x + dx, shot.height() / 2) == QColor(40, 40, 160)) ++marked;
      }
      return marked > 0;
    };
    QVERIFY(markedAt(*chart->Chosen()));
    QVERIFY(!markedAt(app::CalendarDay{2000, 3, 1}));

    // The wheel zooms in around the pointer, a drag to the days it spans.
    const int y = chart->viewport()->height() / 2;
    const int middle = (chart->BarLeft(0) + chart->BarLeft(made - 1)) / 2;
    QWheelEvent wheel(QPointF(middle, y), chart->viewport()->mapToGlobal(QPointF(middle, y)), QPoint(), QPoint(0, 360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
    QVERIFY(chart->FirstShown() > first);
    QVERIFY(chart->FirstShown().daysTo(chart->LastShown()) < 30 * 365 * 6 / 10);
    QVERIFY(dialog->ResetButton->isEnabled());
    const int dragFrom = chart->viewport()->width() * 3 / 10, dragTo = chart->viewport()->width() * 4 / 10;
    const QDate before = chart->FirstShown(), beforeLast = chart->LastShown();
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, QPoint(dragFrom, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(dragTo, y), chart->viewport()->mapToGlobal(QPointF(dragTo, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &move);
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, QPoint(dragTo, y));
    QVERIFY(chart->FirstShown() > before && chart->LastShown() < beforeLast);
    QVERIFY(chart->FirstShown().daysTo(chart->LastShown()) < before.daysTo(beforeLast) / 5);
    // Zoomed in, every bucket is a bar of its own.
    QVERIFY(!chart->BarsShown().empty());
    QVERIFY(w->DateTimePicker2->date() == QDate(2010, 3, 1));  // a drag picks no day

    // Hovering a bar shows its day, files and bytes.
    int shown = -1;
    for (int i = 0; i < made && shown < 0; ++i) {
      const int x = chart->BarLeft(i) + 1;
      if (x > 0 && x < chart->viewport()->width() && chart->BucketAt(x) == i) shown = i;
    }
    QVERIFY(shown >= 0);
    QTest::mouseMove(chart->viewport(), QPoint(chart->BarLeft(shown) + 1, y));
    QMouseEvent hover(QEvent::MouseMove, QPointF(chart->BarLeft(shown) + 1, y),
                      chart->viewport()->mapToGlobal(QPointF(chart->BarLeft(shown) + 1, y)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &hover);
    const auto& bucket = chart->Buckets()[shown];
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().startsWith(QString::fromStdString(app::DayText(bucket.first)) + U(": 1 ファイル, ")),
             qPrintable(QToolTip::text()));
    // A click picks the bar's day; it becomes the marked cut-off.
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, QPoint(chart->BarLeft(shown) + 1, y));
    QCOMPARE(w->DateTimePicker2->date(), QDate(bucket.first.year, bucket.first.month, bucket.first.day));
    QCOMPARE(*chart->Chosen(), bucket.first);
    QVERIFY(markedAt(bucket.first));
    // By month the tooltip names the month's first and last day.
    dialog->StepBox->setCurrentIndex(2);
    QVERIFY(!dialog->ResetButton->isEnabled());  // a new view shows everything
    QCOMPARE(chart->ToolTip(0), U("1995-01-01 – 1995-01-31: 3 ファイル, 0.00 MB\nこの日以降: %1 ファイル, %2 MB")
                                    .arg(made)
                                    .arg(QString::fromStdString(app::MegabytesText(dialog->ByDay().bytes))));
    // Reset shows every bucket again.
    dialog->StepBox->setCurrentIndex(0);
    QWheelEvent in(QPointF(middle, y), chart->viewport()->mapToGlobal(QPointF(middle, y)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &in);
    QVERIFY(dialog->ResetButton->isEnabled());
    QTest::mouseClick(dialog->ResetButton, Qt::LeftButton);
    QCOMPARE(chart->FirstShown(), first);
    QVERIFY(!dialog->ResetButton->isEnabled());
    dialog->CloseButton->click();
    QTRY_VERIFY(!find());
  }

  // With TAMBERLO_SHOTS=FOLDER (and a real display), the histogram of
  // thirty years is shown by day, week and month and the screen taken
  // each time with ImageMagick's import: pictures to look at, no check.
  void histogramScreenshots() {
    const QString shots = qEnvironmentVariable("TAMBERLO_SHOTS");
    if (shots.isEmpty()) QSKIP("TAMBERLO_SHOTS not set");
    std::filesystem::remove_all(*dir / "src");
    std::uint32_t seed = 7;
    int made = 0;
    for (QDate day(1995, 1, 2); day < QDate(2025, 1, 1); day = day.addDays(1 + static_cast<int>(seed % 5)), ++made) {
      seed = seed * 1103515245u + 12345u;
      const std::string path = *dir / ("src/f" + std::to_string(made));
      const std::size_t size = 1000 + (seed >> 8) % (day.year() > 2015 ? 100000 : 30000);
      test::WriteFile(path, std::string(size, 'x'));
      const std::int64_t at = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
      test::SetTimes(path, at, at);
    }
    w->ComboBox1->setEditText(src);
    w->ComboBox2->setEditText(dst);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2012, 4, 1));
    w->show();
    w->HistogramItem->trigger();
    auto* dialog = static_cast<window::HistogramDialog*>(w->findChild<QDialog*>("HistogramDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->ByDay().buckets[1].empty() && !dialog->Walking(), 60000);
    dialog->move(40, 40);
    const char* names[] = {"day", "week", "month"};
    for (int step = 0; step < 3; ++step) {
      dialog->StepBox->setCurrentIndex(step);
      QTest::qWait(1500);
      QProcess::execute("import", {"-window", "root", shots + "/histogram-" + names[step] + ".png"});
    }
    // Zoomed by the wheel, hovering a bar.
    dialog->StepBox->setCurrentIndex(1);
    window::HistogramChart* chart = dialog->Chart;
    const QPointF at(chart->viewport()->width() * 0.7, chart->viewport()->height() / 2);
    QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 720), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
    QTest::mouseMove(chart->viewport(), at.toPoint());
    QTest::qWait(1500);
    QProcess::execute("import", {"-window", "root", shots + "/histogram-week-zoomed.png"});
    dialog->CloseButton->click();
  }

  // Extras: a capacity check that weighs the free space shows it in the
  // second status panel; without the toggle the panel stays as it was.
  void freeSpaceAfterACapacityCheck() {
    w->JvCheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    Run();
    QCOMPARE(w->StatusPanelText(1), QString());
    w->FreeSpaceItem->trigger();
    QVERIFY(w->FreeSpaceItem->isChecked());
    Run();
    QVERIFY(w->StatusPanelText(1).startsWith(U("空き ")));
    QVERIFY(w->StatusPanelText(1).endsWith(U(" (MB)：収まります")));
    QCOMPARE(w->CollectSettings().freeSpaceCheck, std::optional<bool>(true));
  }

  // Extras: with the record toggle, a copy with no problem is recorded for
  // its pair, and "Since last success" sets its day as the modified date.
  void sinceLastSuccess() {
    w->MyAppDataPath = QString::fromStdString(*dir / "settings");
    w->ComboBox1->setEditText(src);
    w->ComboBox2->setEditText(dst);
    w->SinceLastItem->trigger();
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages.last(), U("この転送元と転送先の成功したコピーはまだ記録されていません"));
    w->CheckBox2->setChecked(false);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    Run();  // not recorded without the toggle
    w->SinceLastItem->trigger();
    QCOMPARE(dialogs->messages.last(), U("この転送元と転送先の成功したコピーはまだ記録されていません"));
    w->RecordRunsItem->trigger();
    Run();
    const int shown = dialogs->messages.size();
    w->SinceLastItem->trigger();
    QCOMPARE(dialogs->messages.size(), shown);
    QCOMPARE(w->DateTimePicker2->date(), QDate::currentDate());
    QVERIFY(w->CheckBox2->isChecked());
    QCOMPARE(w->CollectSettings().recordRuns, std::optional<bool>(true));
    // A start later than now is no last success: it is said, and the picker stays.
    QCOMPARE(app::RecordSuccessfulRun(w->LastRunFile(), src.toStdString(), dst.toStdString(), 4102444800), 0);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    w->SinceLastItem->trigger();
    QCOMPARE(dialogs->messages.size(), shown + 1);
    QVERIFY(dialogs->messages.last().contains(U("未来の日時で、使えません")));
    QCOMPARE(w->DateTimePicker2->date(), QDate(2000, 1, 1));
  }

  // "Since last success" sets the dates --since-last-run selects by (one
  // rule in app/): modified or created since the pair's last success, in
  // place of whatever was ticked, whatever the boxes held before.
  void sinceLastSuccessSelectsAsTheCommandLine() {
    struct Case {
      const char* name;
      bool access, modified, created;
      int combine;
    };
    const Case cases[] = {
        {"modified only, and", false, true, false, 0},
        {"access and created, and", true, false, true, 0},
        {"nothing ticked, or", false, false, false, 1},
    };
    // Written today; two of them last modified long ago.
    test::SetTimes(*dir / "src/sub/b.bin", 946684800, 946684800);
    test::SetTimes(*dir / "src/sub/c.bin", 946684800, 946684800);
    platform::FileAttributes folder;
    QCOMPARE(platform::ReadAttributesOfPath(src.toStdString(), folder), 0);
    w->MyAppDataPath = QString::fromStdString(*dir / "settings");
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    QCOMPARE(app::RecordSuccessfulRun(w->LastRunFile(), src.toStdString(), dst.toStdString(), now), 0);
    const engine::DateConditions cli =
        app::PlanSinceLastRun(w->LastRunFile(), src.toStdString(), dst.toStdString(), {}, now, 0).dates;
    for (const Case& c : cases) {
      w->CheckBox1->setChecked(c.access);
      w->CheckBox2->setChecked(c.modified);
      w->CheckBox3->setChecked(c.created);
      w->DateTimePicker3->setDate(QDate(2099, 1, 1));
      w->SetRadioItemIndex(c.combine);
      w->ComboBox1->setEditText(src);
      w->ComboBox2->setEditText(dst);
      w->SinceLastItem->trigger();
      QCheckBox* boxes[] = {w->CheckBox1, w->CheckBox2, w->CheckBox3};
      QDateEdit* pickers[] = {w->DateTimePicker1, w->DateTimePicker2, w->DateTimePicker3};
      const engine::DateCondition* wanted[] = {&cli.access, &cli.modified, &cli.created};
      for (int i = 0; i < 3; ++i) {
        QVERIFY2(boxes[i]->isChecked() == wanted[i]->checked, c.name);
        const platform::LocalDateTime& day = wanted[i]->since;
        if (wanted[i]->checked) QVERIFY2(pickers[i]->date() == QDate(day.year, day.month, day.day), c.name);
      }
      QVERIFY2(w->RadioItemIndex() == engine::IndexOfCombine(cli.combine), c.name);
      std::filesystem::remove_all(*dir / "dst");
      std::filesystem::create_directories(*dir / "dst");
      Run();
      QVERIFY2(w->JvListBox1->model()->rowCount() == (folder.hasCreation ? 3 : 1), c.name);
    }
  }

  // Extras: with "skip files already there", a second run writes nothing
  // and shows each file greyed, with a tip saying why.
  void skipSameGreysRowsAlreadyThere() {
    Run();
    QCOMPARE(w->JvListBox1->model()->rowCount(), 3);
    w->SkipSameAction->trigger();
    const auto firstTime = std::filesystem::last_write_time(*dir / "dst/a.bin");
    Run();
    QCOMPARE(std::filesystem::last_write_time(*dir / "dst/a.bin"), firstTime);
    QAbstractItemModel* model = w->JvListBox1->model();
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
      const QModelIndex index = model->index(row, 0);
      QCOMPARE(model->data(index, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
      QCOMPARE(model->data(index, Qt::ToolTipRole).toString(), U("コピー先に同じファイルあり（書き込まず）"));
    }
    // A file that differs is written again, in the plain colour.
    test::WriteFile(*dir / "src/a.bin", "changed");
    Run();
    int plain = 0;
    for (int row = 0; row < 3; ++row) plain += !model->data(model->index(row, 0), Qt::ForegroundRole).isValid();
    QCOMPARE(plain, 1);
    QCOMPARE(test::ReadFile(*dir / "dst/a.bin"), std::string("changed"));
  }

  // Extras: the selection audit of the last run, saved through the save
  // dialog as CSV; not offered before a run has judged files.
  void saveSelectionAudit() {
    emit w->Extras->aboutToShow();
    QVERIFY(!w->AuditItem->isEnabled());
    QCOMPARE(w->AuditItem->text(), U("選択の記録を保存…"));
    test::WriteFile(*dir / "src/old.txt", "x");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30);
    std::filesystem::last_write_time(*dir / "src/old.txt", old);
    Run();
    emit w->Extras->aboutToShow();
    QVERIFY(w->AuditItem->isEnabled());
    const QString saved = QString::fromStdString(*dir / "audit.csv");
    dialogs->saveAnswer = saved;
    w->AuditItem->trigger();
    QCOMPARE(dialogs->saveRequests.back().defaultSuffix, QStringLiteral("csv"));
    QCOMPARE(dialogs->saveRequests.back().filter, U("CSVファイル(*.csv)"));
    const std::string csv = test::ReadFile(saved.toStdString());
    QVERIFY(csv.rfind("\xEF\xBB\xBFpath,size,", 0) == 0);
    QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 5);  // the header and four files
    QVERIFY(csv.find(*dir / "src/old.txt,1,") != std::string::npos);
    QVERIFY(csv.find(",left out,date,,\r\n") != std::string::npos);
    QVERIFY(csv.find(*dir / "src/sub/b.bin,1048576,") != std::string::npos);
    QCOMPARE(CountOf(csv, ",modified,selected,,copied,\r\n"), 3);

    // A file that cannot be written: an error naming it.
    dialogs->saveAnswer = QString::fromStdString(*dir / "no-such-folder/a.csv");
    w->AuditItem->trigger();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors[0].contains("no-such-folder/a.csv"));
  }

  // The audit the window saves is, byte for byte, the one the command line
  // writes for the same run. The window keeps it on disk until a later run
  // that walks: a run the folder checks refuse leaves it as it was.
  void savedAuditIsTheCommandLines() {
    test::WriteFile(*dir / "src/old.txt", "x");
    std::filesystem::last_write_time(*dir / "src/old.txt", std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::hours(24 * 365 * 30));
    test::WriteFile(*dir / "src/sub/a,b \"q\".txt", "y");
    for (int i = 0; i < 2000; ++i) test::WriteFile(*dir / ("src/many/f" + std::to_string(i)), "z");
    Run();
    emit w->Extras->aboutToShow();
    const QString saved = QString::fromStdString(*dir / "window.csv");
    dialogs->saveAnswer = saved;
    w->AuditItem->trigger();
    const std::string window = test::ReadFile(saved.toStdString());

    const std::string cli = *dir / "cli.csv", other = *dir / "other";
    std::filesystem::create_directories(other);
    QProcess run;
    run.start(QStringLiteral(TAMBERLO_CLI), {"--lang", "en", "--no-progress", "--modified-since", "2000-01-01",
                                             "--audit", QString::fromStdString(cli), src, QString::fromStdString(other)});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(std::count(window.begin(), window.end(), '\n'), 2006);  // the header and 2005 files
    QVERIFY(window == test::ReadFile(cli));

    const auto shown = dialogs->messages.size();
    w->ComboBox1->setEditText(QString());
    w->Button1Click();  // refused: no source folder
    QCOMPARE(dialogs->messages.size(), shown + 1);
    emit w->Extras->aboutToShow();
    dialogs->saveAnswer = QString::fromStdString(*dir / "again.csv");
    w->AuditItem->trigger();
    QVERIFY(test::ReadFile(*dir / "again.csv") == window);
  }

  // The reason of the problem line the cursor stands on, in the second
  // status panel.
  void problemReasonOfTheSelectedLine() {
    ::symlink("nowhere", (*dir / "src/dangling").c_str());
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    Run();
    w->Button3Click();
    QVERIFY(w->Memo1->isVisible());
    QTextCursor cursor = w->Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    w->Memo1->setTextCursor(cursor);
    QCOMPARE(w->StatusPanelText(1), U("属性または日時を読めません: No such file or directory"));
  }

  void popupMenus() {
    QContextMenuEvent onLabel(QContextMenuEvent::Mouse, QPoint(2, 2), w->Label2->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w->Label2, &onLabel);
    QTRY_VERIFY(w->PopupMenu2->isVisible());
    w->PopupMenu2->hide();
    // LANG0, LANG1, N2, N3, Extras, a separator and the version line
    QCOMPARE(w->PopupMenu2->actions().size(), 7);
    QCOMPARE(w->PopupMenu2->actions().at(3)->menu(), w->N3);
    QCOMPARE(w->PopupMenu2->actions().at(4)->menu(), w->Extras);
    QCOMPARE(w->Extras->title(), U("拡張機能"));
    QCOMPARE(w->HistogramItem->text(), U("日付の分布…"));
    w->SetLangNum(1);
    QCOMPARE(w->Extras->title(), U("Extras"));
    QCOMPARE(w->HistogramItem->text(), U("Date histogram…"));
    w->SetLangNum(0);
    // The copy toggles close the submenu, unticked.
    const QList<QAction*> extras = w->Extras->actions();
    QVERIFY(extras.size() >= 2);
    QCOMPARE(extras.mid(extras.size() - 2), (QList<QAction*>{w->SkipSameAction, w->VerifyAction}));
    QVERIFY(w->SkipSameAction->isCheckable() && !w->SkipSameAction->isChecked());
    QVERIFY(w->VerifyAction->isCheckable() && !w->VerifyAction->isChecked());
    QCOMPARE(w->PopupMenu2->actions().last()->text(), QStringLiteral("Tamberlo ") + QLatin1String(kVersion));
    QVERIFY(!w->PopupMenu2->actions().last()->isEnabled());
    QCOMPARE(w->N3->actions().size(), 6);
    emit w->CheckBox1->customContextMenuRequested(QPoint(2, 2));
    QTRY_VERIFY(w->PopupMenu1->isVisible());
    QCOMPARE(w->N1->text(), U("アクセス制御設定値 (&S)"));
    w->PopupMenu1->hide();
  }

  void resizeKeepsAnchorsAndStatusFont() {
    w->resize(800, 600);
    QTest::qWait(10);
    QCOMPARE(w->JvListBox1->geometry(), QRect(8, 33, 800 - 16, 600 - 331 + 135));
    QCOMPARE(w->Button1->geometry().bottom(), 600 - (331 - 272) - 1);
    QCOMPARE(w->BitBtn1->geometry().right(), 800 - (583 - 571) - 1);
    QCOMPARE(w->Label2->pos(), QPoint(8, 8));
    QCOMPARE(window::StatusFontSize, w->logicalDpiX() > 120 ? 8 : 11);
    QVERIFY(w->minimumWidth() <= 590 && w->minimumWidth() > 500);
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
