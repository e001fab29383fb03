/*
 * Main window of the tree-copy tool. It builds its controls at app::layout's places, keeps their
 * fonts and captions fitted, and turns control states into requests for app::RunTreeCopy and the
 * Extras commands. During a run, WalkBridge forwards the walk's sink calls and condition queries
 * to the window. The window buffers processed paths, figures and captions, then puts them on
 * screen at most every kRefreshMs from ApplyPending, while ProcessMessages pumps events so the
 * window keeps answering. TreeCopyView lets the command drive buttons and the flags running_,
 * inRun_ and closeRequested_, which EndWalk and FinishRun reset. Closing during a run only raises
 * AbortFlag, and the close is carried out by FinishRun.
 */
#include "window/Tmbrl.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <QAction>
#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QTableView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <cstring>
#include <QToolButton>

#include "app/condition_days.h"
#include "app/fit.h"
#include "app/last_run.h"
#include "app/layout.h"
#include "app/long_name_list.h"
#include "app/problem_reason.h"
#include "app/results.h"
#include "app/tree_copy.h"
#include "engine/copy_workers.h"
#include "engine/messages.h"
#include "engine/sink.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/space.h"
#include "version.h"
#include "window/OK_Close.h"
#include "window/captions.h"
#include "window/folder_fields.h"
#include "window/histogram_dialog.h"
#include "window/program_icon.h"

namespace tamberlo::window {

// Point size for the status bar. FormResize derives it from the screen's DPI, and ApplyStatusFont
// applies it only when it differs from the size it last applied.
int StatusFontSize = 8;

namespace {

using app::layout::kDesignHeight;
using app::layout::kDesignWidth;
using app::layout::kMinimumOuterHeight;
using app::layout::kMinimumOuterWidth;
// Shortest gap between two screen refreshes during a walk, in milliseconds, so at most five
// refreshes a second.
constexpr qint64 kRefreshMs = 200;

// Bytes from the walk are shown through platform::DisplayText, and typed paths go back to bytes
// with Qt's file-name encoding.
QString FromBytes(std::string_view bytes) { return QString::fromStdString(platform::DisplayText(bytes)); }
std::string ToBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// Turns a picker's date into the local day that the date conditions compare against.
platform::LocalDateTime DayOf(const QDate& date) {
  return platform::LocalDay(date.year(), date.month(), date.day());
}

// Shrinks |widget|'s caption to fit it (app::layout::FitCaptionPixels),
// measured in the widget's own font.
void FitCaption(QWidget* widget, const app::layout::ControlPlace& place) {
  using app::layout::CaptionKind;
  // Controls without a fitted caption keep the font Place gave them.
  if (place.caption == CaptionKind::kNone) return;
  QString caption;
  int iconWidth = 0;
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
    caption = b->text();
    // A button's icon takes part of its width, so the icon's width goes to CaptionRoom and narrows
    // the room left for the text.
    if (!b->icon().isNull()) iconWidth = b->iconSize().width();
  } else if (auto* l = qobject_cast<QLabel*>(widget)) {
    caption = l->text();
  }
  const std::string text = app::layout::MeasuredCaption(place.caption, caption.toStdString());
  QFont f = widget->font();
  // The callback measures a line with a copy of the widget's font at whatever pixel size
  // FitCaptionPixels asks about. The widget's own font changes only once, when the result is set.
  f.setPixelSize(app::layout::FitCaptionPixels(
      text, app::layout::CaptionRoom(place.caption, widget->width(), iconWidth), place.fontPixels,
      [&f](std::string_view line, int pixels) {
        QFont measured = f;
        measured.setPixelSize(pixels);
        return QFontMetrics(measured).horizontalAdvance(QString::fromUtf8(line.data(), static_cast<int>(line.size())));
      }));
  widget->setFont(f);
}

// A menu item named |name|; its caption is set with the language.
QAction* AddItem(QMenu* menu, const char* name, bool checkable) {
  // The caption starts empty; SetLangNum or a language callback fills it in.
  QAction* item = menu->addAction(QString());
  item->setObjectName(QLatin1String(name));
  item->setCheckable(checkable);
  return item;
}

// A date picker as the platform's: one tab stop for the whole date, the
// left and right arrow keys move between year, month and day.
class DatePicker : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  // Skips QDateEdit's own Tab handling, which steps through the date's sections, so Tab moves on
  // to the next control.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
  void keyPressEvent(QKeyEvent* event) override {
    const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
      QDateEdit::keyPressEvent(event);
      return;
    }
    // With the yyyy/MM/dd format there are three sections. With the day (index 2) current, Right
    // clamps to 2 and stays there, while Left moves to the month. Modified keys and all other keys
    // keep the normal handling.
    const int index = std::clamp(currentSectionIndex() + step, 0, sectionCount() - 1);
    setCurrentSectionIndex(index);
    // Selecting the section's text makes typing replace it.
    setSelectedSection(currentSection());
  }
};

}  // namespace

// The walk sees the window through this: its sink and its conditions.
class WalkBridge : public engine::IWalkSink, public engine::IRunConditions {
 public:
  // Holds the window by reference; Button1Click builds it on its stack, so it lasts for one
  // command only.
  explicit WalkBridge(TFrmTmbrl& w) : w_(w) {}
  void AddProcessed(std::string_view path, std::uint64_t size) override { w_.AddProcessed(path, size); }
  void AddLongName(std::string_view line) override { w_.AddLongName(line); }
  void SetCaption(std::string_view caption) override { w_.SetCaption(caption); }
  void ProcessMessages() override { w_.ProcessMessages(); }
  void LastProblemReason(int error) override { w_.LastProblemReason(error); }
  // Inside a large file the window keeps answering: its waiting work runs
  // between chunks as between entries (the walk still stops only between
  // entries, so OK in the stop dialog ends the run after this file).
  void BetweenChunks() override { w_.ProcessMessages(); }
  // ShowFlushing repaints the panel at once, so the notice is visible. The pump then lets the
  // window answer, still limited by ProcessMessages' interval.
  void Flushing() override {
    w_.ShowFlushing();
    w_.ProcessMessages();
  }
  // Conditions are read from the controls on every call, so ticking a box during a run affects the
  // entries that follow.
  bool CapacityCheck() const override { return w_.JvCheckBox1->isChecked(); }
  bool SkipExecutables() const override { return w_.CheckBox4->isChecked(); }
  bool SkipTemporaryNames() const override { return w_.CheckBox5->isChecked(); }
  bool SkipThumbnailCaches() const override { return w_.CheckBox6->isChecked(); }
  int LangNum() const override { return w_.LangNum; }
  engine::DateConditions Dates() const override { return w_.Dates(); }
  // The path is not needed, because the mark goes on the last row appended.
  void AlreadyThere(std::string_view) override { w_.MarkAlreadyThere(); }

 private:
  TFrmTmbrl& w_;
};

// What the Tree Copy command shows, on this window's controls.
class TreeCopyView : public app::ITreeCopyView {
 public:
  TreeCopyView(TFrmTmbrl& w, engine::IWalkSink& sink) : w_(w), sink_(sink) {}
  // Clears the previous run's total, long-name list and problem reasons, then shows the stop
  // button (Button6) enabled.
  void BeginCommand() override {
    w_.Button6->setEnabled(true);
    w_.Button6->show();
    w_.TotalSizeNum = 0;
    if (w_.Memo1->isVisible()) w_.HideLongNameList();
    w_.Memo1->clear();
    w_.problems_.Clear();
  }
  void ShowCheckFailure(std::string_view text) override {
    w_.dialogs_.ShowMessage(Tr(text));
    // A failed check leaves the stop button disabled.
    w_.Button6->setEnabled(false);
  }
  bool BeginWalk() override {
    w_.Button1->setEnabled(false);
    w_.BitBtn1->setEnabled(false);
    w_.processed_.Clear();
    // running_ covers the walk itself and is cleared in EndWalk. inRun_ covers the whole command,
    // including end reports, until FinishRun.
    w_.running_ = true;
    w_.inRun_ = true;
    // ProcessMessages counts its first interval from the start of the walk.
    w_.lastPump_ = platform::TickCountMs();
    return true;
  }
  void EndWalk() override { w_.EndWalk(); }
  bool CloseRequested() const override { return w_.closeRequested_; }
  bool CapacityCheck() const override { return w_.JvCheckBox1->isChecked(); }
  bool AccessDateTicked() const override { return w_.CheckBox1->isChecked(); }
  bool LongNameListEmpty() const override { return w_.Memo1->document()->isEmpty(); }
  void ShowEndReport(std::string_view text) override { w_.dialogs_.ShowMessage(Tr(text)); }
  void SetIdleCaption(std::string_view caption) override { w_.setWindowTitle(Tr(caption)); }
  void FinishRun() override { w_.FinishRun(); }
  // Whatever the flag, the walk reports to the one bridge.
  engine::IWalkSink& WalkSink(bool) override { return sink_; }
  // Shown once the run's steps are done.
  void ShowFit(const app::FitReport& report) override { fit = report; }
  void ShowRecordFailure(const std::string& file, int error) override {
    // strerror gives the C library's text for the error code, read as local 8-bit text.
    w_.dialogs_.ShowError(QString::fromStdString(file) + ": " + QString::fromLocal8Bit(std::strerror(error)));
  }

  // Filled by ShowFit during the command; Button1Click shows it after RunTreeCopy returns.
  std::optional<app::FitReport> fit;

 private:
  TFrmTmbrl& w_;
  engine::IWalkSink& sink_;
};

// With CustomizeWindowHint, only the listed title-bar parts appear: a title, the system menu and a
// close box, with no minimize or maximize button.
TFrmTmbrl::TFrmTmbrl(IDialogs& dialogs, lastaccess::ILastAccessStore& lastAccessStore, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      LastAccess(lastAccessStore, dialogs),
      dialogs_(dialogs),
      ask_(dialogs),
      processed_(this) {
  setWindowIcon(ProgramIcon());
  setObjectName("FrmTmbrl");
  QFont font(QStringLiteral("Meiryo UI"));
  font.setPixelSize(13);
  setFont(font);
  resize(kDesignWidth, kDesignHeight);
  // The order is needed: the controls must exist before BindHandlers connects them, and both must
  // be done before SetLangNum sets their texts.
  CreateControls();
  BindHandlers();
  SetLangNum(0);
}

TFrmTmbrl::~TFrmTmbrl() {
  // The fields watch the combo boxes' events; they go before the controls,
  // whose destruction still sends events.
  delete fields_;
  fields_ = nullptr;
}

// The object name must be set before this call, because it is the key PlaceOf looks the place up
// by.
void TFrmTmbrl::Place(QWidget* widget) {
  const app::layout::ControlPlace* place = app::layout::PlaceOf(widget->objectName().toStdString());
  const app::layout::Rect& d = place->design;
  widget->setGeometry(d.left, d.top, d.width, d.height);
  QFont f = font();
  f.setPixelSize(place->fontPixels);
  f.setBold(place->bold);
  widget->setFont(f);
  // Remembered so that ApplyAnchors and FitCaptions revisit every placed widget on a resize or a
  // language change.
  anchored_.push_back({widget, place});
  widget->installEventFilter(this);  // hints
}

namespace {

// The kinds of control the window is made of, as the stored form sets them.
QPushButton* NamedButton(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);  // not tab stops
  return b;
}
QLabel* NamedLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}
QCheckBox* NamedCheck(QWidget* parent, const char* name) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  return c;
}
QToolButton* NamedSpeedButton(QWidget* parent, const char* name) {
  auto* s = new QToolButton(parent);
  s->setObjectName(name);
  s->setFocusPolicy(Qt::NoFocus);
  return s;
}
QComboBox* NamedCombo(QWidget* parent, const char* name) {
  auto* c = new HistoryComboBox(parent);
  c->setObjectName(name);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  // The combo box shows its own name as text until settings or the user replace it.
  c->setEditText(QString::fromLatin1(name));
  return c;
}
QDateEdit* NamedPicker(QWidget* parent, const char* name) {
  auto* d = new DatePicker(parent);
  d->setObjectName(name);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  d->setMinimumDate(QDate(1601, 1, 1));
  return d;
}

}  // namespace

// Controls are made in the stored form's order (which decides what lies
// over what); their places, anchors and fonts are app::layout's.
void TFrmTmbrl::CreateControls() {
  CreateTopRow();
  CreateResultArea();
  CreateFolderRows();
  CreateConditions();
  CreateStatusBar();
  // Tab order; the buttons of the top row, the capacity check box and the
  // memo are no tab stops.
  QWidget* order[] = {JvListBox1, RadioItems[0], CheckBox4, CheckBox6, CheckBox5, CheckBox1, DateTimePicker1,
                      CheckBox2, DateTimePicker2, CheckBox3, DateTimePicker3, Button1, BitBtn1, ComboBox1, ComboBox2};
  // Chains each control to the next one: 15 controls give 14 links.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // Menus come last, since CreateMenus sets CheckBox1's context-menu policy and the box must
  // already exist.
  CreateMenus();
}

void TFrmTmbrl::CreateTopRow() {
  Label2 = NamedLabel(this, "Label2");
  Place(Label2);
  Button5 = NamedButton(this, "Button5");
  Place(Button5);
  Button2 = NamedButton(this, "Button2");
  Place(Button2);
  Button3 = NamedButton(this, "Button3");
  Place(Button3);
  Button4 = NamedButton(this, "Button4");
  Place(Button4);
  // Button4 saves the long-name list and is shown only while that list is up.
  Button4->hide();
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  Place(BitBtn1);
}

void TFrmTmbrl::CreateResultArea() {
  // A one-column table without headers or grid: its rows are all as high
  // as one line, so taking in new rows costs nothing per row (a list view
  // lays out every row again each time rows are added).
  JvListBox1 = new QTableView(this);
  JvListBox1->setObjectName("JvListBox1");
  // The view's rows come from processed_, but they reach the view only when ApplyPending or
  // Button2Click flushes it.
  JvListBox1->setModel(&processed_);
  JvListBox1->horizontalHeader()->hide();
  JvListBox1->verticalHeader()->hide();
  JvListBox1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  JvListBox1->setShowGrid(false);
  JvListBox1->setWordWrap(false);
  JvListBox1->setCornerButtonEnabled(false);
  JvListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
  JvListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  JvListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  JvListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  JvListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  JvListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  JvListBox1->setTextElideMode(Qt::ElideNone);
  Place(JvListBox1);
  // The row height uses the font that Place has just set.
  FitListRows();
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setFocusPolicy(Qt::ClickFocus);
  Memo1->setBackgroundRole(QPalette::ToolTipBase);
  {
    QPalette p = Memo1->palette();
    // The memo takes the palette's tooltip colours for its background and text.
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    Memo1->setPalette(p);
  }
  Place(Memo1);
  // Hidden until Button3 swaps it in, and raised so that it lies over the list when shown.
  Memo1->hide();
  Memo1->raise();
}

void TFrmTmbrl::CreateFolderRows() {
  Label3 = NamedLabel(this, "Label3");
  Place(Label3);
  ComboBox1 = NamedCombo(this, "ComboBox1");
  Place(ComboBox1);
  SpeedButton1 = NamedSpeedButton(this, "SpeedButton1");
  Place(SpeedButton1);
  SpeedButton3 = NamedSpeedButton(this, "SpeedButton3");
  Place(SpeedButton3);
  Label1 = NamedLabel(this, "Label1");
  Place(Label1);
  ComboBox2 = NamedCombo(this, "ComboBox2");
  Place(ComboBox2);
  SpeedButton2 = NamedSpeedButton(this, "SpeedButton2");
  Place(SpeedButton2);
  SpeedButton4 = NamedSpeedButton(this, "SpeedButton4");
  Place(SpeedButton4);
}

void TFrmTmbrl::CreateConditions() {
  JvCheckBox1 = NamedCheck(this, "JvCheckBox1");
  JvCheckBox1->setFocusPolicy(Qt::NoFocus);
  Place(JvCheckBox1);
  {
    QPalette p = JvCheckBox1->palette();
    p.setColor(QPalette::WindowText, QColor(0xd0, 0, 0));
    JvCheckBox1->setPalette(p);
  }

  // The radio items are placed inside the group box by RadioItemPlace rather than Place, so they
  // are neither anchored nor caption-fitted.
  JvRadioGroup1 = new QGroupBox(this);
  JvRadioGroup1->setObjectName("JvRadioGroup1");
  Place(JvRadioGroup1);
  radioGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    RadioItems[i] = new QRadioButton(JvRadioGroup1);
    RadioItems[i]->setObjectName(QStringLiteral("JvRadioGroup1Item%1").arg(i));
    const app::layout::Rect r = app::layout::RadioItemPlace(i);
    RadioItems[i]->setGeometry(r.left, r.top, r.width, r.height);
    // Ids 0 and 1 are what RadioItemIndex returns, and it returns -1 when neither item is checked.
    radioGroup_->addButton(RadioItems[i], i);
  }
  RadioItems[0]->setChecked(true);

  CheckBox4 = NamedCheck(this, "CheckBox4");
  Place(CheckBox4);
  CheckBox6 = NamedCheck(this, "CheckBox6");
  Place(CheckBox6);
  CheckBox5 = NamedCheck(this, "CheckBox5");
  Place(CheckBox5);
  // CheckBox6 is made before CheckBox5, so it is raised to lie above it.
  CheckBox6->raise();

  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  Place(Button1);
  Button6 = NamedButton(this, "Button6");
  Place(Button6);
  // The stop button starts hidden and disabled. TreeCopyView shows it for each run, and FinishRun
  // hides it again.
  Button6->hide();
  Button6->setEnabled(false);

  CheckBox1 = NamedCheck(this, "CheckBox1");
  Place(CheckBox1);
  DateTimePicker1 = NamedPicker(this, "DateTimePicker1");
  Place(DateTimePicker1);
  CheckBox2 = NamedCheck(this, "CheckBox2");
  Place(CheckBox2);
  DateTimePicker2 = NamedPicker(this, "DateTimePicker2");
  Place(DateTimePicker2);
  CheckBox3 = NamedCheck(this, "CheckBox3");
  Place(CheckBox3);
  DateTimePicker3 = NamedPicker(this, "DateTimePicker3");
  Place(DateTimePicker3);
}

void TFrmTmbrl::CreateStatusBar() {
  JvStatusBar1 = new QStatusBar(this);
  JvStatusBar1->setObjectName("JvStatusBar1");
  JvStatusBar1->setSizeGripEnabled(true);
  for (int i = 0; i < 2; ++i) {
    StatusPanels[i] = new QLabel(JvStatusBar1);
    StatusPanels[i]->setObjectName(QStringLiteral("JvStatusBar1Panel%1").arg(i));
    StatusPanels[i]->setFrameShape(QFrame::Panel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
  }
  // Panel 0 holds the figures at a fixed width; panel 1 holds notices and takes the rest of the
  // width through stretch 1.
  StatusPanels[0]->setFixedWidth(app::layout::kStatusPanel0Width);
  JvStatusBar1->addWidget(StatusPanels[0]);
  JvStatusBar1->addWidget(StatusPanels[1], 1);
  Place(JvStatusBar1);
}

// Pop-up menus and theme actions.
void TFrmTmbrl::CreateMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N1 = PopupMenu1->addAction(QString());
  N1->setObjectName("N1");
  // A right click on CheckBox1 opens PopupMenu1 (connected in BindHandlers); elsewhere,
  // contextMenuEvent opens PopupMenu2.
  CheckBox1->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  LANG0 = AddItem(PopupMenu2, "LANG0", true);
  LANG1 = AddItem(PopupMenu2, "LANG1", true);
  N2 = PopupMenu2->addSeparator();
  N2->setObjectName("N2");
  N3 = PopupMenu2->addMenu(QString());
  N3->setObjectName("N3");
  // The group makes the six theme items exclusive.
  themeGroup_ = new QActionGroup(this);
  for (int i = 0; i < 6; ++i) {
    Theme[i] = new QAction(this);
    Theme[i]->setObjectName(QStringLiteral("Theme%1").arg(i));
    Theme[i]->setCheckable(true);
    themeGroup_->addAction(Theme[i]);
    N3->addAction(Theme[i]);
  }
  Extras = PopupMenu2->addMenu(QString());
  Extras->setObjectName("Extras");
  HistogramItem = AddItem(Extras, "HistogramItem", false);
  FreeSpaceItem = AddItem(Extras, "FreeSpaceItem", true);
  SinceLastItem = AddItem(Extras, "SinceLastItem", false);
  RecordRunsItem = AddItem(Extras, "RecordRunsItem", true);
  AuditItem = AddItem(Extras, "AuditItem", false);
  // Disabled until a run has kept an audit; the Extras menu sets it again each time it opens.
  AuditItem->setEnabled(false);
  Extras->addSeparator();
  AddCopyToggles(Extras);
  // The program's version, for reports: a line of the menu, not a command.
  PopupMenu2->addSeparator();
  PopupMenu2->addAction(QStringLiteral("Tamberlo %1").arg(QLatin1String(kVersion)))->setEnabled(false);
}

void TFrmTmbrl::AddCopyToggles(QMenu* extras) {
  SkipSameAction = AddItem(extras, "SkipSameAction", true);
  VerifyAction = AddItem(extras, "VerifyAction", true);
  // Captions follow the language, as the other menus' do.
  auto captions = [this] {
    SkipSameAction->setText(Tr(app::texts::kSkipSame, LangNum));
    VerifyAction->setText(Tr(app::texts::kVerify, LangNum));
  };
  // Set now and again each time Extras opens, because SetLangNum does not cover these two items.
  captions();
  connect(extras, &QMenu::aboutToShow, this, captions);
}

void TFrmTmbrl::BindHandlers() {
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(HistogramItem, &QAction::triggered, this, [this] { HistogramItemClick(); });
  // The reason of the problem line the cursor stands on.
  connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, [this] { ShowProblemReason(); });
  // Once the item is triggered, its state is what CollectSettings writes. Until then, whatever the
  // settings held, including nothing, is written back.
  connect(FreeSpaceItem, &QAction::triggered, this, [this](bool on) { freeSpaceStored_ = on; });
  connect(SinceLastItem, &QAction::triggered, this, [this] { SinceLastItemClick(); });
  connect(RecordRunsItem, &QAction::triggered, this, [this](bool on) { recordRunsStored_ = on; });
  connect(AuditItem, &QAction::triggered, this, [this] { AuditItemClick(); });
  // No walk of the Extras while a run walks; the audit once a run has judged files.
  connect(Extras, &QMenu::aboutToShow, this, [this] {
    HistogramItem->setEnabled(!running_);
    AuditItem->setEnabled(!running_ && !audit_.Empty());
  });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  // Made once the combo boxes exist; the destructor deletes it before they go.
  fields_ = new FolderFields(*this);
  // A change to any date box, picker or the and/or choice only marks the conditions stale, and
  // Dates rebuilds them on its next call.
  auto datesChanged = [this] { datesDirty_ = true; };
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) connect(box, &QCheckBox::toggled, this, datesChanged);
  for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2, DateTimePicker3}) {
    connect(picker, &QDateEdit::dateChanged, this, datesChanged);
  }
  connect(radioGroup_, &QButtonGroup::idToggled, this, datesChanged);
  connect(CheckBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(CheckBox1->mapToGlobal(at)); });
}

void TFrmTmbrl::SetLangNum(int langNum) {
  // Set first, because captions set elsewhere, such as the copy toggles, read LangNum.
  LangNum = langNum;
  using namespace app::texts;
  setWindowTitle(Tr(kWindow, langNum));
  Label2->setText(Tr(kLabel2, langNum));
  Button5->setText(Tr(kBlockedCaption, langNum));
  Button2->setText(Tr(kButton2, langNum));
  // Button3's caption depends on which view is up.
  Button3->setText(Tr(Memo1->isVisible() ? kButton3Back : kButton3List, langNum));
  Button4->setText(Tr(kButton4, langNum));
  BitBtn1->setText(Tr(kBitBtn1, langNum));
  Label3->setText(Tr(kLabel3, langNum));
  Label1->setText(Tr(kLabel1, langNum));
  SpeedButton1->setText(Tr(kSpeedBelow, langNum));
  SpeedButton2->setText(Tr(kSpeedBelow, langNum));
  SpeedButton3->setText(Tr(kSpeedAll, langNum));
  SpeedButton4->setText(Tr(kSpeedAll, langNum));
  JvCheckBox1->setText(Tr(kJvCheckBox1, langNum));
  JvRadioGroup1->setTitle(Tr(kJvRadioGroup1, langNum));
  RadioItems[0]->setText(Tr(kAnd, langNum));
  RadioItems[1]->setText(Tr(kOr, langNum));
  CheckBox4->setText(Tr(kCheckBox4, langNum));
  CheckBox6->setText(Tr(kCheckBox6, langNum));
  CheckBox5->setText(Tr(kCheckBox5, langNum));
  Button1->setText(Tr(kButton1, langNum));
  Button6->setText(Tr(kButton6, langNum));
  CheckBox1->setText(Tr(kCheckBox1, langNum));
  CheckBox2->setText(Tr(kCheckBox2, langNum));
  CheckBox3->setText(Tr(kCheckBox3, langNum));
  N1->setText(Tr(kN1, langNum));
  LANG0->setText(Tr(kLANG0, langNum));
  LANG1->setText(Tr(kLANG1, langNum));
  // LANG0 and LANG1 are checkable but not grouped, so their ticks are set here from the language.
  LANG0->setChecked(langNum == 0);
  LANG1->setChecked(langNum == 1);
  N3->setTitle(Tr(kN3, langNum));
  for (int i = 0; i < 6; ++i) Theme[i]->setText(Tr(kTheme[i], langNum));
  Extras->setTitle(Tr(kExtras, langNum));
  HistogramItem->setText(Tr(kHistogramItem, langNum));
  FreeSpaceItem->setText(Tr(kFreeSpaceItem, langNum));
  SinceLastItem->setText(Tr(kSinceLastItem, langNum));
  RecordRunsItem->setText(Tr(kRecordRunsItem, langNum));
  AuditItem->setText(Tr(kAuditItem, langNum));
  // Once all texts have changed, every placed caption is shrunk again to fit.
  FitCaptions();
  // Hints show only in English.
  const bool hints = langNum != 0;
  Button5->setToolTip(hints ? Tr(kBlockedHint, langNum) : QString());
  JvCheckBox1->setToolTip(hints ? Tr(kJvCheckBox1Hint, langNum) : QString());
}

void TFrmTmbrl::FitCaptions() {
  for (const Anchored& a : anchored_) FitCaption(a.widget, *a.place);
}

// The dialog's OK raises the stop flag and re-enables the close button, BitBtn1, which BeginWalk
// disabled.
void TFrmTmbrl::SetAbortDialog(TOKRightDlg* dialog) {
  abortDialog_ = dialog;
  if (abortDialog_) abortDialog_->onAbortConfirmed = [this] {
    AbortFlag.Raise();
    BitBtn1->setEnabled(true);
  };
}

// The date picture used in the settings file, derived by app::StoredDatePicture from the system's
// short date format. Reading and writing use the same picture and locale.
QString StoredDateFormat() {
  return QString::fromStdString(
      app::StoredDatePicture(QLocale::system().dateFormat(QLocale::ShortFormat).toStdString()));
}

void TFrmTmbrl::ApplySettings(const app::Settings& settings) {
  freeSpaceStored_ = settings.freeSpaceCheck;
  // An unset value shows unticked but stays unset in freeSpaceStored_, so CollectSettings writes
  // back only what was stored or chosen.
  FreeSpaceItem->setChecked(settings.freeSpaceCheck.value_or(false));
  recordRunsStored_ = settings.recordRuns;
  RecordRunsItem->setChecked(settings.recordRuns.value_or(false));
  ComboBox1->setEditText(QString::fromStdString(settings.sourceFolder));
  ComboBox2->setEditText(QString::fromStdString(settings.destinationFolder));
  SetRadioItemIndex(settings.mode);
  // Setting a box runs its click reaction when its state changes.
  QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6};
  // settings.boxes follows the order CheckBox1 to CheckBox6. A change of state on one of the first
  // three fires toggled, which marks the dates stale.
  for (std::size_t i = 0; i < settings.boxes.size(); ++i) boxes[i]->setChecked(settings.boxes[i]);
  // Whether the settings held each copy option decides, together with its tick, whether
  // CollectSettings writes that option.
  skipSameHeld_ = settings.skipSame.has_value();
  verifyHeld_ = settings.verify.has_value();
  SkipSameAction->setChecked(settings.skipSame.value_or(false));
  VerifyAction->setChecked(settings.verify.value_or(false));
  if (!settings.createDate) return;  // the reading stopped before the dates

  const QString format = StoredDateFormat();
  const QLocale locale = QLocale::system();
  auto dateOf = [](const app::CalendarDay& d) { return QDate(d.year, d.month, d.day); };
  auto dayOf = [](const QDate& d) { return app::CalendarDay{d.year(), d.month(), d.day()}; };
  const app::CalendarDay today = dayOf(QDate::currentDate());
  auto readDate = [&](const std::optional<std::string>& stored, QDate fallback) {
    // A stored date that is absent or unreadable gives an invalid QDate, and the fallback is used
    // instead.
    const QDate d = locale.toDate(QString::fromStdString(stored.value_or(std::string())), format);
    return d.isValid() ? d : fallback;
  };
  // The created date is set first, because the modified date's fallback is derived from the
  // created picker's date, stored or default.
  DateTimePicker3->setDate(readDate(settings.createDate, dateOf(app::DefaultCreatedDay(today))));
  DateTimePicker2->setDate(
      readDate(settings.modifyDate, dateOf(app::DefaultModifiedDay(dayOf(DateTimePicker3->date())))));
  DateTimePicker1->setDate(readDate(settings.accessDate, dateOf(app::DefaultAccessedDay(today))));
}

app::Settings TFrmTmbrl::CollectSettings() const {
  app::Settings s;
  s.left = x();
  s.top = y();
  // The outer size, frame included, so a later start can restore it through SetOuterGeometry.
  const QSize outer = OuterSize();
  s.width = outer.width();
  s.height = outer.height();
  s.theme = StyleNum;
  s.lang = LangNum;
  s.sourceFolder = ComboBox1->currentText().toStdString();
  s.destinationFolder = ComboBox2->currentText().toStdString();
  // -1 when neither radio item is checked.
  s.mode = RadioItemIndex();
  const QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6};
  for (std::size_t i = 0; i < s.boxes.size(); ++i) s.boxes[i] = boxes[i]->isChecked();
  s.initialValue = LastAccess.OrgNDisLAUpd;
  // Written only when the settings held the option or it is ticked, so an untouched, unticked
  // option stays out of the file.
  if (skipSameHeld_ || SkipSameAction->isChecked()) s.skipSame = SkipSameAction->isChecked();
  if (verifyHeld_ || VerifyAction->isChecked()) s.verify = VerifyAction->isChecked();
  const QString format = StoredDateFormat();
  const QLocale locale = QLocale::system();
  s.createDate = locale.toString(DateTimePicker3->date(), format).toStdString();
  s.modifyDate = locale.toString(DateTimePicker2->date(), format).toStdString();
  s.accessDate = locale.toString(DateTimePicker1->date(), format).toStdString();
  s.freeSpaceCheck = freeSpaceStored_;
  s.recordRuns = recordRunsStored_;
  return s;
}

int TFrmTmbrl::RadioItemIndex() const { return radioGroup_->checkedId(); }

void TFrmTmbrl::SetRadioItemIndex(int index) {
  if (index == 0 || index == 1) {
    RadioItems[index]->setChecked(true);
    return;
  }
  // An exclusive group will not uncheck its checked button, so exclusivity is lifted while both
  // items are cleared. Any index other than 0 or 1 leaves neither item checked.
  radioGroup_->setExclusive(false);
  for (auto* item : RadioItems) item->setChecked(false);
  radioGroup_->setExclusive(true);
  datesDirty_ = true;
}

QString TFrmTmbrl::StatusPanelText(int panel) const { return StatusPanels[panel]->text(); }

void TFrmTmbrl::ShowFlushing() {
  // Only the first flush notice of a walk saves the panel's text; EndWalk puts that text back.
  if (flushNoticeShown_) return;
  noticeBeforeFlush_ = StatusPanels[1]->text();
  flushNoticeShown_ = true;
  StatusPanels[1]->setText(Tr(engine::MessageText(engine::Message::kFlushing, LangNum)));
  // repaint paints at once, unlike update, so the notice is visible before the flush goes on.
  StatusPanels[1]->repaint();
}

engine::DateConditions TFrmTmbrl::Dates() const {
  // Kept current by the controls' change signals, so a change during a run
  // applies from the next file on without reading every control per file.
  if (!datesDirty_) return dates_;
  // dates_ is a cache refreshed here inside a const method.
  engine::DateConditions& c = dates_;
  c.access = {CheckBox1->isChecked(), DayOf(DateTimePicker1->date())};
  c.modified = {CheckBox2->isChecked(), DayOf(DateTimePicker2->date())};
  c.created = {CheckBox3->isChecked(), DayOf(DateTimePicker3->date())};
  // CombineOfIndex maps the radio index, which may be -1, to the and/or rule.
  c.combine = engine::CombineOfIndex(RadioItemIndex());
  datesDirty_ = false;
  return c;
}

// ---- Extras ----

void TFrmTmbrl::HistogramItemClick() {
  // Not during a run; the Extras menu also disables the item then.
  if (running_) return;
  const std::string source = ToBytes(ComboBox1->currentText());
  if (source.empty() || !platform::IsExistingFolder(source)) {
    const auto message = source.empty() ? engine::Message::kSetSourceFolder : engine::Message::kNoSourceFolder;
    dialogs_.ShowMessage(Tr(engine::MessageText(message, LangNum)));
    return;
  }
  engine::FixedConditions conditions;
  conditions.skipExecutables = CheckBox4->isChecked();
  conditions.skipTemporaryNames = CheckBox5->isChecked();
  conditions.skipThumbnailCaches = CheckBox6->isChecked();
  conditions.langNum = LangNum;
  conditions.dates = Dates();  // the chosen cut-offs, marked
  auto* dialog = new HistogramDialog(
      source, ToBytes(ComboBox2->currentText()), conditions,
      [this](app::DateKind kind, app::CalendarDay day) { PickDay(kind, day); }, this);
  // Deleted when closed. open() shows the dialog window-modal and returns at once, so the
  // picked-day callback may fire later.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void TFrmTmbrl::PickDay(app::DateKind kind, const app::CalendarDay& day) {
  QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3};
  QDateEdit* pickers[] = {DateTimePicker1, DateTimePicker2, DateTimePicker3};
  // The value of DateKind picks the access, modified or created row, in the order of these arrays.
  const int i = static_cast<int>(kind);
  // A box the access-control switch has disabled stays as it is.
  if (!boxes[i]->isEnabled()) return;
  pickers[i]->setDate(QDate(day.year, day.month, day.day));
  // setDate and the tick each mark the dates stale through their signals.
  boxes[i]->setChecked(true);
}

// ---- The Tree Copy command ----

void TFrmTmbrl::Button1Click() {
  // Bridge and view live on this stack frame, so RunTreeCopy, which pumps events from inside the
  // walk, must return before they go.
  WalkBridge bridge(*this);
  TreeCopyView view(*this, bridge);
  app::RunRequest request;
  request.source = ToBytes(ComboBox1->currentText());
  request.destination = ToBytes(ComboBox2->currentText());
  request.conditions = &bridge;
  request.options.jobs = copyJobs_;  // 0: chosen by the walk for its destination
  request.options.skipSame = SkipSameAction && SkipSameAction->isChecked();
  request.options.verify = VerifyAction && VerifyAction->isChecked();
  // Extras: a capacity check that also weighs the destination's free space.
  request.weighFreeSpace = FreeSpaceItem->isChecked() && !running_;
  // Every run's selection is kept for the audit, on disk (a run that never
  // walked leaves the last one's).
  app::KeptAudit kept;
  kept.Open();
  // The audit writes into the kept file during the walk. Only a completed or aborted run makes
  // that file the one the Audit item saves.
  app::SelectionAudit audit(kept.File());
  request.audit = &audit;
  request.stop = &AbortFlag;
  // Extras: a copy that completed with no problem line is recorded.
  if (RecordRunsItem->isChecked() && !MyAppDataPath.isEmpty()) request.recordFile = LastRunFile();
  const app::TreeCopyResult result = app::RunTreeCopy(request, view, ask_, LastAccess);
  // Any other result leaves the previous audit_ in place.
  if (result == app::TreeCopyResult::kCompleted || result == app::TreeCopyResult::kAborted) {
    kept.Finish(audit);
    audit_ = std::move(kept);
  }
  // Written to status panel 1 once the command has returned.
  if (view.fit) ShowFit(*view.fit);
}

void TFrmTmbrl::AuditItemClick() {
  if (running_ || audit_.Empty()) return;
  SaveRequest request;
  // The save dialog starts in the destination folder, or in the app-data folder when no
  // destination is typed.
  request.startFolder = ComboBox2->currentText().isEmpty() ? MyAppDataPath + QStringLiteral("/")
                                                           : ComboBox2->currentText();
  request.defaultSuffix = QStringLiteral("csv");
  request.filter = Tr(app::texts::kAuditFilter, LangNum);
  const std::optional<QString> chosen = dialogs_.AskSaveFile(request);
  if (!chosen) return;
  // Save returns 0 on success or an error code, which is shown with its C-library text.
  if (const int error = audit_.Save(ToBytes(*chosen))) {
    dialogs_.ShowError(Tr(app::texts::kCannotCreate, LangNum)
                           .arg(QDir::toNativeSeparators(*chosen), QString::fromLocal8Bit(std::strerror(error))));
  }
}

// The path of the last-runs record in the app-data folder, as bytes.
std::string TFrmTmbrl::LastRunFile() const { return ToBytes(MyAppDataPath) + "/" + app::kLastRunFile; }

void TFrmTmbrl::SinceLastItemClick() {
  app::LastRunRecord last;
  // Without an app-data path no record is read and last.day stays unset, so the problem text is
  // shown.
  if (!MyAppDataPath.isEmpty()) {
    last = app::FindLastRun(LastRunFile(), ToBytes(ComboBox1->currentText()), ToBytes(ComboBox2->currentText()),
                            static_cast<std::int64_t>(std::time(nullptr)));
  }
  if (!last.day) {
    dialogs_.ShowMessage(QString::fromStdString(app::LastRunRecordProblem(last, LastRunFile(), LangNum)));
    return;
  }
  // The rule of --since-last-run: modified or created since that day, in
  // place of the other dates; a box left unticked keeps its picker's day.
  const engine::DateConditions dates = app::SinceLastSuccessDates(*last.day, ToBytes(ComboBox1->currentText()));
  const engine::DateCondition* conditions[] = {&dates.access, &dates.modified, &dates.created};
  QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3};
  QDateEdit* pickers[] = {DateTimePicker1, DateTimePicker2, DateTimePicker3};
  for (int i = 0; i < 3; ++i) {
    const engine::DateCondition& c = *conditions[i];
    // Only a ticked condition moves its picker, and a box's state is changed only when it differs
    // from the condition.
    if (c.checked) pickers[i]->setDate(QDate(c.since.year, c.since.month, c.since.day));
    if (boxes[i]->isChecked() != c.checked) boxes[i]->setChecked(c.checked);
  }
  // The and/or choice follows the rule that SinceLastSuccessDates chose.
  SetRadioItemIndex(engine::IndexOfCombine(dates.combine));
}

void TFrmTmbrl::ShowFit(const app::FitReport& report) {
  using namespace app::texts;
  auto mb = [](std::uint64_t bytes) { return QString::fromStdString(app::MegabytesText(bytes)); };
  // The shortfall is needed minus available: 1500 MB needed with 1200 MB free reports 300 MB
  // missing.
  QString text = report.fits ? Tr(kFits, LangNum).arg(mb(report.available))
                             : Tr(kDoesNotFit, LangNum).arg(mb(report.available), mb(report.needed - report.available));
  // With a suggestion, the text names the date kind and the day from which a selection would fit.
  // With a kind but no suggested day, kFitNone is added.
  if (!report.fits && report.kind) {
    text += report.suggestion ? Tr(kFitFrom, LangNum)
                                    .arg(Tr(kHistogramKinds[static_cast<int>(*report.kind)], LangNum),
                                         QString::fromStdString(app::DayText(*report.suggestion)))
                              : Tr(kFitNone, LangNum);
  }
  StatusPanels[1]->setText(text);
}

void TFrmTmbrl::EndWalk() {
  // A final refresh that ignores the interval, made while running_ is still true, so the last rows
  // and figures show and the list scrolls to its end.
  ApplyPending(true);
  running_ = false;
  if (flushNoticeShown_) {
    StatusPanels[1]->setText(noticeBeforeFlush_);  // the field or access notice it stood in for
    flushNoticeShown_ = false;
  }
}

// The command's last step, after the end reports: it re-enables the run and close buttons, hides
// the stop button, then carries out a waiting relaunch or close.
void TFrmTmbrl::FinishRun() {
  inRun_ = false;
  Button1->setEnabled(true);
  BitBtn1->setEnabled(true);
  Button6->setEnabled(false);
  Button6->hide();
  if (afterRun_) {
    // What waited for the run (a relaunch) closes the window itself.
    auto then = std::move(afterRun_);
    afterRun_ = nullptr;
    closeRequested_ = false;
    then();
    return;
  }
  if (closeRequested_) {
    closeRequested_ = false;
    // closeRequested_ is cleared first, so closeEvent, now outside a run, goes through closeQuery
    // and closeHandler as usual.
    close();
  }
}

void TFrmTmbrl::StopRunThen(std::function<void()> then) {
  // The callback runs only from FinishRun, once the current run ends.
  AbortFlag.Raise();
  afterRun_ = std::move(then);
}

void TFrmTmbrl::Button6Click() {
  // Button6 only shows the stop dialog; the stop happens when its OK is pressed. The two pauses
  // pump events so the dialog and the window get painted.
  if (abortDialog_) abortDialog_->ShowOver(this);
  DelayWithMessages(200);
  repaint();
  DelayWithMessages(200);
}

void TFrmTmbrl::DelayWithMessages(std::uint32_t milliseconds) {
  QElapsedTimer timer;
  timer.start();
  do {
    // Events keep flowing for the whole delay, and the loop ends early when the application is
    // shutting down. The do-while makes at least one pass even for a zero delay.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } while (timer.elapsed() <= static_cast<qint64>(milliseconds) && !QCoreApplication::closingDown());
}

// ---- The walk's sink ----

void TFrmTmbrl::AddProcessed(std::string_view sourcePath, std::uint64_t size) {
  // The byte total behind the status figures.
  TotalSizeNum += static_cast<std::int64_t>(size);
  // Appended to the model's buffer; the view sees the new rows only at the next flush.
  processed_.Append(sourcePath);
  JvListBox1Change();
}

void TFrmTmbrl::MarkAlreadyThere() { processed_.MarkLast(Tr(app::texts::kAlreadyThere, LangNum)); }

void TFrmTmbrl::AddLongName(std::string_view line) {
  // Where the line starts in the list (a name may hold line breaks), for
  // its reason.
  const int first = Memo1->document()->isEmpty() ? 0 : Memo1->blockCount();
  Memo1->appendPlainText(FromBytes(line));
  problems_.Add(first, line);
}

void TFrmTmbrl::LastProblemReason(int error) { problems_.SetLastError(error); }

void TFrmTmbrl::ShowProblemReason() {
  if (!Memo1->isVisible() || problems_.Empty() || Memo1->document()->isEmpty()) return;
  // When the line has no reason, the panel keeps its text.
  if (auto reason = problems_.ReasonAt(Memo1->textCursor().blockNumber(), LangNum)) {
    StatusPanels[1]->setText(Tr(*reason));
  }
}

void TFrmTmbrl::SetCaption(std::string_view caption) {
  // Kept as bytes: only the last one before a refresh is ever shown.
  pendingCaption_.assign(caption);
  captionPending_ = true;
}

void TFrmTmbrl::ProcessMessages() {
  // Asked once per entry: the tick count is the cheapest clock there is.
  const std::uint64_t now = platform::TickCountMs();
  // With a 50 ms interval and the last pump at tick 1000, calls up to tick 1049 return at once. A
  // zero or negative interval pumps on every call.
  if (pumpIntervalMs_ > 0 && now - lastPump_ < static_cast<std::uint64_t>(pumpIntervalMs_)) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ApplyPending(false);
  // Read again after the pump, so the interval counts from the end of event handling.
  lastPump_ = platform::TickCountMs();
}

void TFrmTmbrl::ApplyPending(bool final) {
  // What the walk changed reaches the screen a few times a second: each
  // refresh repaints the list and the status line.
  if (!final && pumpIntervalMs_ > 0 && refreshTimer_.isValid() && refreshTimer_.elapsed() < kRefreshMs) return;
  refreshTimer_.start();
  // Count is the buffered total and rowCount is what the view knows; they differ only while rows
  // are waiting.
  if (processed_.Count() != static_cast<std::size_t>(processed_.rowCount())) {
    processed_.Flush();
    FitListWidth();
    // The newest rows stay in sight while the walk appends.
    if (running_) JvListBox1->scrollToBottom();
  }
  if (panel0Pending_) {
    WriteFigures();
    panel0Pending_ = false;
  }
  if (captionPending_) {
    setWindowTitle(FromBytes(pendingCaption_));
    captionPending_ = false;
  }
}

// ---- Processed list and status line ----

void TFrmTmbrl::JvListBox1Change() {
  ApplyStatusFont();
  // A zero total means no bytes were counted, so panel 0 keeps its text.
  if (static_cast<double>(TotalSizeNum) / 1048576.0 == 0.0) return;  // panel 0 keeps its text
  if (running_) {
    // During a walk the figures are written out when the window next
    // paints (at the next pass of the event loop); nothing can read the
    // panel in between.
    panel0Pending_ = true;
    return;
  }
  WriteFigures();
}

void TFrmTmbrl::FitListRows() {
  // (The hidden header's own font would otherwise set a minimum.)
  JvListBox1->verticalHeader()->setMinimumSectionSize(1);
  // One text line plus 2 pixels, in the list's current font; resizeEvent calls this again.
  JvListBox1->verticalHeader()->setDefaultSectionSize(JvListBox1->fontMetrics().height() + 2);
}

void TFrmTmbrl::FitListWidth() {
  // The column is as wide as the longest entry (by its bytes: measuring
  // every entry's text would cost more than the walk) or the list.
  int width = JvListBox1->viewport()->width();
  // LongestWidth measures in the list's font, and 8 px of margin is added to it.
  if (processed_.Count() > 0) width = std::max(width, processed_.LongestWidth(JvListBox1->font()) + 8);
  if (JvListBox1->columnWidth(0) != width) JvListBox1->setColumnWidth(0, width);
}

void TFrmTmbrl::WriteFigures() {
  // The locale's decimal point goes in as one Latin-1 character. StatusFigures may return nothing,
  // and the panel then keeps its text.
  auto figures = app::StatusFigures(processed_.Count(), TotalSizeNum, QLocale().decimalPoint().at(0).toLatin1());
  if (figures) StatusPanels[0]->setText(QString::fromStdString(*figures));
}

void TFrmTmbrl::ApplyStatusFont() {
  // Runs for every processed entry, so the font is set only when the size has changed since it was
  // last applied.
  if (appliedStatusFontSize_ == StatusFontSize) return;
  appliedStatusFontSize_ = StatusFontSize;
  QFont f = JvStatusBar1->font();
  f.setPointSize(StatusFontSize);
  JvStatusBar1->setFont(f);
  for (auto* panel : StatusPanels) panel->setFont(f);
}

// ---- Long-name list view and saving ----

void TFrmTmbrl::Button3Click() {
  // Showing the memo leaves the list under it, since the memo was raised; only the way back shows
  // the list explicitly.
  Memo1->setVisible(!Memo1->isVisible());
  if (Memo1->isVisible()) {
    Button3->setText(Tr(app::texts::kButton3Back, LangNum));
    Button4->show();
  } else {
    Button3->setText(Tr(app::texts::kButton3List, LangNum));
    JvListBox1->show();
    Button4->hide();
  }
  // Captions are fitted again because Button3's text has changed.
  FitCaptions();
}

void TFrmTmbrl::HideLongNameList() {
  if (!Memo1->isVisible()) return;
  Memo1->hide();
  Button4->hide();
  Button3->setText(Tr(app::texts::kButton3List, LangNum));
  FitCaptions();
}

void TFrmTmbrl::Button4Click() {
  SaveRequest request;
  request.startFolder = ComboBox2->currentText().isEmpty() ? MyAppDataPath + QStringLiteral("/")
                                                           : ComboBox2->currentText();
  request.defaultSuffix = QStringLiteral("txt");
  request.filter = Tr(app::texts::kSaveFilter, LangNum);
  std::optional<QString> chosen = dialogs_.AskSaveFile(request);
  if (!chosen) return;

  // A complete new file replaces the old one only when everything is written.
  const int error = app::SaveLongNameList(ToBytes(*chosen), app::EncodeLongNameList(Memo1->toPlainText().toStdString()));
  if (error != 0) {
    dialogs_.ShowError(Tr(app::texts::kCannotCreate, LangNum)
                           .arg(QDir::toNativeSeparators(*chosen), QString::fromLocal8Bit(std::strerror(error))));
  }
}

// ---- Notes viewer ----

void TFrmTmbrl::Button2Click() {
  HideLongNameList();
  TotalSizeNum = 0;
  processed_.Clear();
  // Even counts load the notes and odd counts leave the list cleared, so the button alternates
  // between the notes and an empty list.
  if (ClickCount % 2 == 0) {
    const QString path = MyAppDataPath + QLatin1Char('/') + QLatin1String(app::NotesFileName(LangNum));
    std::string reason;
    auto lines = app::ReadNotesFile(QFile::encodeName(path).toStdString(), reason);
    if (!lines) {
      dialogs_.ShowError(Tr(app::texts::kCannotOpen, LangNum).arg(QDir::toNativeSeparators(path),
                                                                 QString::fromLocal8Bit(reason.c_str())));
      return;  // ClickCount stays: the next click tries again
    }
    for (const std::string& line : *lines) {
      processed_.Append(line);
      // Each line goes through JvListBox1Change as a walk's entries do. With TotalSizeNum reset to
      // 0, it only applies the status font.
      JvListBox1Change();
    }
    // Flushed at once, because outside a walk ApplyPending does not run for these rows.
    processed_.Flush();
    FitListWidth();
  }
  ++ClickCount;
}

// ---- Folder browsing ----

void TFrmTmbrl::Browse(QComboBox* field, bool below, const app::Text& title_) {
  const QString title = Tr(title_, LangNum);
  // A "below" button starts the chooser in the field's folder, and an "all" button starts it with
  // no folder.
  const QString start = below ? field->currentText() : QString();
  if (std::optional<QString> chosen = dialogs_.ChooseFolder(title, start)) {
    {
      const QSignalBlocker quiet(field);  // no existence check, no history
      field->setEditText(*chosen);
    }
    // The field's own reactions were blocked while the text was set; TreeCopyBack is told which
    // field changed, true for the source.
    fields_->TreeCopyBack(field == ComboBox1);
  }
}

void TFrmTmbrl::SpeedButton1Click() { Browse(ComboBox1, true, app::texts::kBrowseSourceBelow); }
void TFrmTmbrl::SpeedButton2Click() { Browse(ComboBox2, true, app::texts::kBrowseDestinationBelow); }
void TFrmTmbrl::SpeedButton3Click() { Browse(ComboBox1, false, app::texts::kBrowseSourceAll); }
void TFrmTmbrl::SpeedButton4Click() { Browse(ComboBox2, false, app::texts::kBrowseDestinationAll); }

// ---- Window events ----

void TFrmTmbrl::ApplyAnchors(const QSize& client) {
  for (const Anchored& a : anchored_) {
    // app::layout computes each place's anchored rectangle for the new client size.
    const app::layout::Rect r = app::layout::Anchored(*a.place, client.width(), client.height());
    a.widget->setGeometry(r.left, r.top, r.width, r.height);
  }
}

void TFrmTmbrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyAnchors(size());
  FitListRows();
  FitListWidth();
  // Before the first show, a resize only re-anchors the controls.
  if (isVisible()) FormResize();
}

void TFrmTmbrl::FormResize() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // 96 DPI is used when no screen is known.
  const int dpi = s ? static_cast<int>(s->logicalDotsPerInchX()) : 96;
  StatusFontSize = app::StatusFontSizeFor(dpi);
  // Applied now only when a panel has text; otherwise the next processed entry applies it.
  if (!StatusPanels[0]->text().isEmpty() || !StatusPanels[1]->text().isEmpty()) ApplyStatusFont();
  Memo1->repaint();
  JvListBox1->repaint();
  DelayWithMessages(100);
  repaint();
  DelayWithMessages(100);
}

void TFrmTmbrl::SetOuterGeometry(int left, int top, int width, int height) {
  move(left, top);  // a window's position is its frame's
  outerWanted_ = QSize(width, height);
  // Clearing clientApplied_ makes OuterSize and ApplyFrame treat the wanted size as not yet
  // applied.
  clientApplied_ = QSize();
  ApplyFrame();
}

QSize TFrmTmbrl::OuterSize() const {
  // Not framed yet (never shown, or the window manager has not answered):
  // the size asked for stands, unless the window was resized since.
  if (outerWanted_ && size() == clientApplied_) return *outerWanted_;
  return frameGeometry().size();
}

void TFrmTmbrl::ApplyFrame() {
  // If the window's size differs from the client size last applied here, it was resized since, and
  // the wanted outer size is dropped.
  if (outerWanted_ && clientApplied_.isValid() && size() != clientApplied_) outerWanted_.reset();  // resized since
  if (minimumSet_ && !outerWanted_) return;
  // The frame's size is the outer size minus the client size; it is empty until the window manager
  // frames the window.
  const QSize frame = frameGeometry().size() - geometry().size();
  // The minimum and the size are outer sizes: take off what the frame adds.
  setMinimumSize(kMinimumOuterWidth - frame.width(), kMinimumOuterHeight - frame.height());
  if (outerWanted_) {
    // A wanted size below the minimum is first raised to it, then the frame is taken off. For
    // example, 800×600 with a frame adding 16×39 gives a client of 784×561, when 800×600 meets the
    // minimum.
    clientApplied_ = outerWanted_->expandedTo(QSize(kMinimumOuterWidth, kMinimumOuterHeight)) - frame;
    resize(clientApplied_);
  }
  // A window manager frames the window some time after it is shown; what
  // it reports then is final. A window without any frame is final when it
  // becomes active.
  if (isVisible() && (!frame.isEmpty() || isActiveWindow())) {
    // Once this is final, later moves and activations no longer call ApplyFrame.
    minimumSet_ = true;
    outerWanted_.reset();
  }
}

void TFrmTmbrl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplyFrame();
}

void TFrmTmbrl::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The frame's arrival moves the client area within it.
  if (outerWanted_ || !minimumSet_) ApplyFrame();
}

void TFrmTmbrl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && (outerWanted_ || !minimumSet_)) ApplyFrame();
}

void TFrmTmbrl::closeEvent(QCloseEvent* event) {
  if (inRun_) {
    // Closing during a run: the walk stops after its current entry, and the
    // window closes once the run's last step has run (after the end report
    // and the continue question when they were already up).
    if (running_) AbortFlag.Raise();
    closeRequested_ = true;
    event->ignore();
    return;
  }
  // closeQuery may keep the window open, and closeHandler runs only when the close goes ahead.
  if (closeQuery && !closeQuery()) {
    event->ignore();
    return;
  }
  if (closeHandler) closeHandler();
  // The stop dialog is a separate, non-modal window, so it is hidden along with this one.
  if (abortDialog_) abortDialog_->hide();
  event->accept();
}

// A right click anywhere not taken by a control opens the language, theme and Extras menu.
void TFrmTmbrl::contextMenuEvent(QContextMenuEvent* event) { PopupMenu2->popup(event->globalPos()); }

bool TFrmTmbrl::eventFilter(QObject* watched, QEvent* event) {
  // The window shows its controls' hints only in English, whatever text a
  // handler has given them (the switch sets Japanese hints too).
  if (event->type() == QEvent::ToolTip && LangNum == 0) return true;
  return QWidget::eventFilter(watched, event);
}

}  // namespace tamberlo::window
