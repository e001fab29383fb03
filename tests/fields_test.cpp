// Folder fields with histories, folder browsing and the notes viewer,
// offscreen with scripted dialogs.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtTest>

#include <filesystem>

#include "lastaccess/last_access_setting.h"
#include "platform/codepage.h"
#include "scripted_dialogs.h"
#include "test_util.h"
#include "window/Tmbrl.h"
#include "window/folder_fields.h"

using namespace tamberlo;
using window::TFrmTmbrl;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QStringList Items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}
QStringList Numbered(int n, const char* prefix = "/p") {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("%1%2").arg(prefix).arg(i);
  return out;
}
}  // namespace

class FieldsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir;
  std::unique_ptr<window::ScriptedDialogs> dialogs;
  std::unique_ptr<lastaccess::UnavailableStore> store;
  std::unique_ptr<TFrmTmbrl> w;

  void Fill(QComboBox* box, const QStringList& items) {
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
  }
  void Enter(QComboBox* box) { QTest::keyClick(box, Qt::Key_Return); }  // where the keyboard sends it

 private slots:
  void init() {
    platform::SetLegacyCodePage(932);
    dir = std::make_unique<test::TempDir>();
    dialogs = std::make_unique<window::ScriptedDialogs>();
    store = std::make_unique<lastaccess::UnavailableStore>();
    w = std::make_unique<TFrmTmbrl>(*dialogs, *store);
    w->MyAppDataPath = QString::fromStdString(dir->path());
    window::PathLstMax = 20;
    window::SrcLstIdx = window::DstLstIdx = 0;
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
  }
  void cleanup() { w.reset(); }

  void historyRule() {
    QComboBox* box = w->ComboBox1;
    // Enter on entry 5 moves it to entry 0; the length stays.
    Fill(box, Numbered(10));
    box->setEditText("/p5");
    Enter(box);
    QCOMPARE(Items(box).first(), QStringLiteral("/p5"));
    QCOMPARE(box->count(), 10);
    QCOMPARE(Items(box).count("/p5"), 1);
    QCOMPARE(box->currentText(), QStringLiteral("/p5"));

    // 20 entries and a new one: 20, the new one first, the old 20th gone.
    Fill(box, Numbered(20));
    box->setEditText("/new");
    Enter(box);
    QCOMPARE(box->count(), 20);
    QCOMPARE(Items(box).first(), QStringLiteral("/new"));
    QVERIFY(!Items(box).contains("/p19"));

    // The rest of the rule's table is the layer's (HistoryRules.AddTable);
    // here the drop-down list follows it.
  }

  void emptyFieldDeletesThePickedEntry() {
    QComboBox* box = w->ComboBox1;
    Fill(box, Numbered(6));
    Enter(box);  // empty, nothing picked yet: entry 0 goes
    QCOMPARE(Items(box), (QStringList{"/p1", "/p2", "/p3", "/p4", "/p5"}));
    QVERIFY(box->currentText().isEmpty());

    box->showPopup();
    box->setCurrentIndex(3);
    box->hidePopup();  // close-up records the pick
    QCOMPARE(window::SrcLstIdx, 3);
    box->setEditText(QString());
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    QCOMPARE(Items(box), (QStringList{"/p1", "/p2", "/p3", "/p5"}));

    // Leaving an empty field changes nothing; leaving a filled one commits.
    w->ComboBox2->setFocus();
    QCOMPARE(box->count(), 4);
    box->setFocus();
    box->setEditText("/left");
    w->ComboBox2->setFocus();
    QTRY_COMPARE(Items(box).first(), QStringLiteral("/left"));
  }

  // The real drop-down: Qt hides it before it sets the picked index, so the
  // pick must be taken once it is set. Chosen with the keyboard, then with
  // the mouse; an emptied field then deletes exactly the entry picked.
  void pickFromTheDropDownThenDelete() {
    QComboBox* box = w->ComboBox1;
    Fill(box, Numbered(6));
    box->setCurrentIndex(0);
    box->lineEdit()->setFocus();
    QAbstractItemView* list = box->view();

    QTest::keyClick(box->lineEdit(), Qt::Key_Down, Qt::AltModifier);  // opens the list
    QTRY_VERIFY(list->isVisible());
    while (list->currentIndex().row() < 3) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("/p3"));
    QCOMPARE(window::SrcLstIdx, 3);
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QVERIFY(box->currentText().isEmpty());
    Enter(box);
    QCOMPARE(Items(box), (QStringList{"/p0", "/p1", "/p2", "/p4", "/p5"}));

    // Opened with a click on its arrow, entry 1 clicked.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    QTRY_VERIFY(list->isVisible());
    const QPoint row1 = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseMove(list->viewport(), row1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("/p1"));
    QCOMPARE(window::SrcLstIdx, 1);
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    QCOMPARE(Items(box), (QStringList{"/p0", "/p2", "/p4", "/p5"}));
  }

  void existenceCheckOnlyForTheUsersChanges() {
    const QString existing = QString::fromStdString(dir->path());
    QComboBox* box = w->ComboBox1;
    w->ComboBox2->setEditText(QString());
    box->setEditText("/nope");  // the program: no check
    QTest::qWait(10);
    QVERIFY(w->StatusPanels[1]->text().isEmpty());
    QVERIFY(w->Button1->isEnabled());

    // Typing: the first characters name no folder.
    box->setEditText(QString());
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), existing.left(3));  // "/tm"
    QTRY_COMPARE(w->StatusPanels[1]->text(), U("転送元フォルダーが存在しません"));
    QVERIFY(!w->Button1->isEnabled());
    // The rest of the path: Tree Copy comes back and the notice goes.
    QTest::keyClicks(box->lineEdit(), existing.mid(3));
    QTRY_VERIFY(w->Button1->isEnabled());
    QVERIFY(w->StatusPanels[1]->text().isEmpty());

    // Pasting a folder in one step: no notice at any time.
    box->setEditText(QString());
    QApplication::clipboard()->setText(existing);
    box->lineEdit()->paste();
    QTest::qWait(10);
    QVERIFY(w->StatusPanels[1]->text().isEmpty());

    // The destination's notice; the source's state holds Tree Copy back too.
    QTest::keyClicks(w->ComboBox2->lineEdit(), "/no-such");
    QTRY_COMPARE(w->StatusPanels[1]->text(), U("転送先フォルダーが存在しません"));
    box->setEditText("/also-missing");
    w->ComboBox2->setEditText(QString());
    QTest::keyClick(w->ComboBox2->lineEdit(), Qt::Key_Backspace);  // emptied by the user
    QTest::qWait(10);
    QVERIFY(!w->Button1->isEnabled());  // the source names no folder
  }

  // The check runs when the text changes, not when the drop-down list is
  // merely opened and closed: entry 0 names a missing folder and the field
  // shows it as the start-up leaves it ("SFolder" holds it: no entry
  // selected); the list is opened and Esc pressed, the field left.
  void dropDownClosedWithoutAPickChecksNothing() {
    QComboBox* box = w->ComboBox1;
    const QString missing = QString::fromStdString(*dir / "gone");
    Fill(box, {missing, QString::fromStdString(dir->path())});
    box->setEditText(missing);
    w->ComboBox2->setEditText(QString());
    box->lineEdit()->setFocus();
    QAbstractItemView* list = box->view();
    for (int round = 0; round < 2; ++round) {
      if (round == 0) {
        box->showPopup();
      } else {
        QTest::keyClick(box->lineEdit(), Qt::Key_Down, Qt::AltModifier);  // from the keyboard
      }
      QTRY_VERIFY(list->isVisible());
      QTest::keyClick(list, Qt::Key_Escape);
      QTRY_VERIFY(!list->isVisible());
      QTest::qWait(20);  // the queued reactions have run
      QCOMPARE(box->currentText(), missing);
      QVERIFY2(w->StatusPanels[1]->text().isEmpty(), qPrintable(w->StatusPanels[1]->text()));
      QVERIFY(w->Button1->isEnabled());
    }
    w->ComboBox2->setFocus();  // leaving the field, its text unchanged
    QTest::qWait(20);
    QVERIFY(w->StatusPanels[1]->text().isEmpty());
    QVERIFY(w->Button1->isEnabled());
    box->lineEdit()->setFocus();
    // Picking the other entry changes the text: the check runs (it names a
    // folder: nothing to say); picking the missing one again: the notice.
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), QString::fromStdString(dir->path()));
    QTest::qWait(20);
    QVERIFY(w->StatusPanels[1]->text().isEmpty());
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(w->StatusPanels[1]->text(), U("転送元フォルダーが存在しません"));
    QVERIFY(!w->Button1->isEnabled());
  }

  // Tree Copy clicked with the source field holding, as typed, the text of
  // a history entry that is not its current one: leaving the field makes
  // the combo box activate that entry, and the field's queued reaction
  // runs after the walk. Tree Copy must stay off under the end report and
  // the continue question, until the run's last step.
  void treeCopyStaysOffUnderTheEndReportAndTheQuestion() {
    const QString src = QString::fromStdString(*dir / "src"), dst = QString::fromStdString(*dir / "dst");
    test::WriteFile(*dir / "src/a.txt", "a");
    std::filesystem::create_directories(*dir / "dst");
    std::filesystem::create_directories(*dir / "other");
    QComboBox* box = w->ComboBox1;
    Fill(box, {QString::fromStdString(*dir / "other"), src});
    box->setCurrentIndex(0);
    w->ComboBox2->setEditText(dst);
    w->CheckBox1->setChecked(true);  // no store: it stays ticked, and the question follows the report
    w->CheckBox2->setChecked(true);
    w->DateTimePicker2->setDate(QDate(2000, 1, 1));
    box->setEditText(QString());
    box->lineEdit()->setFocus();
    QVERIFY(w->Button1->isEnabled());
    // The path pasted, Tree Copy clicked at once: the field's reactions to
    // the paste and to its leaving are both still waiting.
    QApplication::clipboard()->setText(src);
    box->lineEdit()->paste();
    QList<bool> enabled;
    // What a box's own event loop does while it is up.
    auto onScreen = [&](const QString&) {
      QTest::qWait(20);
      enabled << w->Button1->isEnabled();
    };
    dialogs->onMessage = onScreen;
    dialogs->onConfirm = onScreen;
    dialogs->confirmAnswers = {true};
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QCOMPARE(dialogs->messages, QStringList{U("コピー処理が完了しました")});
    QCOMPARE(dialogs->confirmations.size(), 1);
    QCOMPARE(enabled, (QList<bool>{false, false}));
    QVERIFY(w->Button1->isEnabled());  // the run's last step
    QTest::qWait(20);
    QVERIFY(w->Button1->isEnabled());
  }

  // A bad path typed, then a folder chosen with "all …": the notice goes and
  // Tree Copy comes back, as when a folder is typed.
  void browsingBringsTreeCopyBack() {
    const QString existing = QString::fromStdString(dir->path());
    w->ComboBox2->setEditText(existing);
    w->ComboBox1->lineEdit()->setFocus();
    QTest::keyClicks(w->ComboBox1->lineEdit(), "/no-such");
    QTRY_COMPARE(w->StatusPanels[1]->text(), U("転送元フォルダーが存在しません"));
    QVERIFY(!w->Button1->isEnabled());
    dialogs->folderAnswer = existing;
    w->SpeedButton3->click();
    QCOMPARE(w->ComboBox1->currentText(), existing);
    QVERIFY(w->Button1->isEnabled());
    QVERIFY(w->StatusPanels[1]->text().isEmpty());

    // With the other field still naming no folder, Tree Copy stays off.
    QTest::keyClicks(w->ComboBox2->lineEdit(), "/no-such");
    QTRY_VERIFY(!w->Button1->isEnabled());
    w->SpeedButton3->click();
    QVERIFY(!w->Button1->isEnabled());
    QCOMPARE(w->StatusPanels[1]->text(), U("転送先フォルダーが存在しません"));
  }

  void browseButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("below");
    QTest::newRow("1 ja") << 1 << 0
        << U("※全てをブラウズ：[all …]ボタンをクリック\r\nあるいは パス入力フィールドを削除する\r\n転送元のフォルダーを選択してくさい") << true;
    QTest::newRow("2 en") << 2 << 1
        << "*Browse all: Click the [all…] button\r\nor remove the path input field\r\nPlease select the destination folder" << true;
    QTest::newRow("3 ja") << 3 << 0 << U("転送元のフォルダーを選択してくさい") << false;
    QTest::newRow("4 en") << 4 << 1 << "Please select destination folder" << false;
  }
  void browseButtons() {
    QFETCH(int, button);
    QFETCH(int, lang);
    QFETCH(QString, title);
    QFETCH(bool, below);
    w->SetLangNum(lang);
    QComboBox* field = button % 2 ? w->ComboBox1 : w->ComboBox2;
    field->addItem("/kept");
    field->setEditText("/start/here");
    dialogs->folderAnswer = QStringLiteral("/chosen");
    QToolButton* buttons[] = {w->SpeedButton1, w->SpeedButton2, w->SpeedButton3, w->SpeedButton4};
    buttons[button - 1]->click();
    QCOMPARE(dialogs->folderRequests, (QStringList{title, below ? "/start/here" : ""}));
    QCOMPARE(field->currentText(), QStringLiteral("/chosen"));
    QCOMPARE(Items(field), QStringList{"/kept"});  // the history is not touched
    QTest::qWait(10);
    QVERIFY(w->StatusPanels[1]->text().isEmpty());  // and no existence check
    dialogs->folderAnswer.reset();
    buttons[button - 1]->click();  // cancelled: unchanged
    QCOMPARE(field->currentText(), QStringLiteral("/chosen"));
  }

  void notesViewer() {
    window::InstallNotesFiles(w->MyAppDataPath);
    const std::string notesJa = dir->path() + "/$TmbrlMemo.txt";
    QVERIFY(std::filesystem::exists(notesJa));
    QVERIFY(std::filesystem::exists(dir->path() + "/$TmbrlMemo_ENU.txt"));
    // An edited copy is never replaced.
    test::WriteFile(notesJa, "\xEF\xBB\xBFline one\r\n行二\r\n");
    window::InstallNotesFiles(w->MyAppDataPath);
    QCOMPARE(test::ReadFile(notesJa), std::string("\xEF\xBB\xBFline one\r\n行二\r\n"));

    w->StatusPanels[0]->setText("  files:3 / 3.00      (MB)");
    w->Button3Click();  // in the long-name view
    w->Button2->click();
    QVERIFY(w->Memo1->isHidden());
    QCOMPARE(w->Button3->text(), U("長いファイル名のリスト"));
    QCOMPARE(w->ProcessedList().Count(), std::size_t{2});
    QCOMPARE(w->JvListBox1->model()->index(1, 0).data().toString(), U("行二"));
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("  files:3 / 3.00      (MB)"));  // unchanged
    QCOMPARE(w->ClickCount, 1);
    w->Button2->click();
    QCOMPARE(w->ProcessedList().Count(), std::size_t{0});
    w->Button2->click();
    QCOMPARE(w->ProcessedList().Count(), std::size_t{2});
    QCOMPARE(w->ClickCount, 3);

    // English with no English file: an error, the count kept.
    std::filesystem::remove(dir->path() + "/$TmbrlMemo_ENU.txt");
    w->SetLangNum(1);
    w->Button2->click();  // count 3: empties the list
    w->Button2->click();  // count 4: should show, the file is missing
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors[0].contains("$TmbrlMemo_ENU.txt"));
    QCOMPARE(w->ClickCount, 4);
    QCOMPARE(w->ProcessedList().Count(), std::size_t{0});

    // An empty file: an empty list, and the click counts.
    test::WriteFile(dir->path() + "/$TmbrlMemo_ENU.txt", "");
    w->Button2->click();
    QCOMPARE(w->ClickCount, 5);
    QCOMPARE(w->ProcessedList().Count(), std::size_t{0});
  }

  void notesInTheLegacyCodePage() {
    test::WriteFile(dir->path() + "/$TmbrlMemo.txt", "\x8E\x91\x97\xBF\r\nabc");
    w->Button2->click();
    QCOMPARE(w->JvListBox1->model()->index(0, 0).data().toString(), U("資料"));
    QCOMPARE(w->ProcessedList().Count(), std::size_t{2});
  }
};

QTEST_MAIN(FieldsTest)
#include "fields_test.moc"
