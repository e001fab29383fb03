#include "window/histogram_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "app/fit.h"
#include "app/texts.h"
#include "engine/abort_flag.h"
#include "platform/space.h"
#include "window/captions.h"

namespace tamberlo::window {
namespace {

QString Megabytes(std::uint64_t bytes) { return QString::fromStdString(app::MegabytesText(bytes)); }

QString DayString(const app::CalendarDay& day) { return QString::fromStdString(app::DayText(day)); }

}  // namespace

HistogramChart::HistogramChart(QWidget* parent) : QWidget(parent) {
  setObjectName("HistogramChart");
  setMouseTracking(true);
  setMinimumSize(480, 220);
  setCursor(Qt::PointingHandCursor);
}

void HistogramChart::SetBuckets(std::vector<app::HistogramBucket> buckets, bool bytes, int langNum) {
  buckets_ = std::move(buckets);
  bytes_ = bytes;
  langNum_ = langNum;
  update();
}

void HistogramChart::SetMark(std::optional<app::CalendarDay> day) {
  mark_ = day;
  update();
}

QRect HistogramChart::Plot() const { return rect().adjusted(64, 10, -10, -24); }

int HistogramChart::BarLeft(int index) const {
  const QRect plot = Plot();
  const int count = std::max<int>(1, static_cast<int>(buckets_.size()));
  return plot.left() + static_cast<int>(static_cast<qint64>(plot.width()) * index / count);
}

int HistogramChart::BucketAt(int x) const {
  const QRect plot = Plot();
  if (buckets_.empty() || x < plot.left() || x > plot.right()) return -1;
  const int count = static_cast<int>(buckets_.size());
  const int index = static_cast<int>(static_cast<qint64>(x - plot.left()) * count / std::max(1, plot.width()));
  return std::clamp(index, 0, count - 1);
}

void HistogramChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const QRect plot = Plot();
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  if (buckets_.empty()) return;

  auto value = [this](const app::HistogramBucket& b) { return static_cast<double>(bytes_ ? b.bytes : b.files); };
  auto total = [this](const app::HistogramBucket& b) {
    return static_cast<double>(bytes_ ? b.bytesFrom : b.filesFrom);
  };
  double highest = 1;
  for (const auto& b : buckets_) highest = std::max(highest, value(b));
  const double all = std::max(1.0, total(buckets_.front()));
  const int count = static_cast<int>(buckets_.size());

  // Bars, scaled to the highest bucket.
  const QColor bar = palette().color(QPalette::Highlight);
  for (int i = 0; i < count; ++i) {
    const int left = BarLeft(i), right = std::max(left + 1, BarLeft(i + 1) - (BarLeft(i + 1) - left > 3 ? 1 : 0));
    const int height = static_cast<int>(value(buckets_[i]) / highest * plot.height());
    painter.fillRect(QRect(left, plot.bottom() - height + 1, right - left, height), bar);
  }
  // The running total, scaled to everything counted.
  QPainterPath line;
  for (int i = 0; i < count; ++i) {
    const double y = plot.bottom() - total(buckets_[i]) / all * plot.height();
    const QPointF from(BarLeft(i), y), to(BarLeft(i + 1), y);
    if (i == 0)
      line.moveTo(from);
    else
      line.lineTo(from);
    line.lineTo(to);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(200, 60, 40), 2));
  painter.drawPath(line);
  painter.setRenderHint(QPainter::Antialiasing, false);

  if (mark_) {
    // The mark stands at the bucket that holds the day.
    int at = count - 1;
    for (int i = 0; i < count; ++i) {
      if (buckets_[i].first > *mark_) {
        at = std::max(0, i - 1);
        break;
      }
    }
    painter.setPen(QPen(QColor(30, 140, 60), 2, Qt::DashLine));
    painter.drawLine(BarLeft(at), plot.top(), BarLeft(at), plot.bottom());
  }

  // Scale: the highest bar's value on the left, the first and last days below.
  painter.setPen(palette().color(QPalette::Text));
  const QString top =
      bytes_ ? Megabytes(static_cast<std::uint64_t>(highest)) + " MB" : QString::number(highest, 'f', 0);
  painter.drawText(QRect(0, plot.top(), plot.left() - 4, 16), Qt::AlignRight | Qt::AlignTop, top);
  painter.drawText(QRect(0, plot.bottom() - 16, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignBottom, "0");
  painter.drawText(QRect(plot.left(), plot.bottom() + 4, 120, 16), Qt::AlignLeft, DayString(buckets_.front().first));
  painter.drawText(QRect(plot.right() - 120, plot.bottom() + 4, 120, 16), Qt::AlignRight,
                   DayString(buckets_.back().first));
}

void HistogramChart::mousePressEvent(QMouseEvent* event) {
  const int index = BucketAt(event->position().toPoint().x());
  if (index >= 0 && event->button() == Qt::LeftButton && clicked) clicked(index);
}

void HistogramChart::mouseMoveEvent(QMouseEvent* event) {
  const int index = BucketAt(event->position().toPoint().x());
  if (index < 0) {
    QToolTip::hideText();
    return;
  }
  const auto& b = buckets_[index];
  QString tip = Tr(app::texts::kHistogramBar, langNum_)
                    .arg(DayString(b.first))
                    .arg(b.files)
                    .arg(Megabytes(b.bytes))
                    .arg(b.filesFrom)
                    .arg(Megabytes(b.bytesFrom));
  tip.replace("\r\n", "\n");
  QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

HistogramDialog::HistogramDialog(std::string source, std::string destination, engine::FixedConditions conditions,
                                 std::function<void(app::DateKind, app::CalendarDay)> pick, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      destination_(std::move(destination)),
      conditions_(conditions),
      pick_(std::move(pick)) {
  using namespace app::texts;
  const int lang = conditions_.langNum;
  setObjectName("HistogramDialog");
  setWindowTitle(Tr(kHistogramTitle, lang) + " - " + QString::fromStdString(source_));
  StepBox = new QComboBox(this);
  StepBox->setObjectName("StepBox");
  for (const auto& text : kHistogramSteps) StepBox->addItem(Tr(text, lang));
  KindBox = new QComboBox(this);
  KindBox->setObjectName("KindBox");
  for (const auto& text : kHistogramKinds) KindBox->addItem(Tr(text, lang));
  KindBox->setCurrentIndex(static_cast<int>(app::DateKind::kModified));
  MeasureBox = new QComboBox(this);
  MeasureBox->setObjectName("MeasureBox");
  for (const auto& text : kHistogramMeasures) MeasureBox->addItem(Tr(text, lang));
  Chart = new HistogramChart(this);
  Summary = new QLabel(this);
  Summary->setObjectName("Summary");
  auto* hint = new QLabel(Tr(kHistogramHint, lang), this);
  StopButton = new QPushButton(Tr(kHistogramStop, lang), this);
  StopButton->setObjectName("StopButton");
  StopButton->setEnabled(false);
  CloseButton = new QPushButton(Tr(kHistogramClose, lang), this);
  CloseButton->setObjectName("CloseButton");

  auto* choices = new QHBoxLayout;
  choices->addWidget(StepBox);
  choices->addWidget(KindBox);
  choices->addWidget(MeasureBox);
  choices->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Summary, 1);
  buttons->addWidget(StopButton);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(Chart, 1);
  layout->addWidget(hint);
  layout->addLayout(buttons);
  resize(720, 420);

  for (QComboBox* box : {StepBox, KindBox, MeasureBox}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Show(); });
  }
  connect(StopButton, &QPushButton::clicked, this, [] { engine::AbortFlag.store(true); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { reject(); });
  Chart->clicked = [this](int index) {
    if (walking_ || !pick_) return;
    pick_(static_cast<app::DateKind>(KindBox->currentIndex()), Chart->Buckets()[index].first);
  };
}

void HistogramDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!walked_) {
    walked_ = true;
    QTimer::singleShot(0, this, [this] { Walk(); });
  }
}

void HistogramDialog::Walk() {
  if (walking_) return;
  walking_ = true;
  StopButton->setEnabled(true);
  const int lang = conditions_.langNum;
  std::uint64_t entries = 0;
  QElapsedTimer pump;
  pump.start();
  // The walk lets the dialog's waiting work run every few milliseconds, so
  // it paints, answers Stop and can be closed.
  byDay_ = app::BuildHistogram(source_, destination_, conditions_, app::HistogramStep::kDay, [&] {
    ++entries;
    if (pump.elapsed() < 30) return;
    pump.restart();
    Summary->setText(Tr(app::texts::kHistogramCounting, lang).arg(entries));
    QApplication::processEvents();
  });
  walking_ = false;
  StopButton->setEnabled(false);
  platform::SpaceInfo space;
  if (!destination_.empty() && platform::ReadFreeSpace(destination_, space) == 0) available_ = space.available;
  if (closeAfterWalk_) {
    QDialog::reject();
    return;
  }
  Show();
}

void HistogramDialog::Show() {
  const int lang = conditions_.langNum;
  const auto step = static_cast<app::HistogramStep>(StepBox->currentIndex());
  const app::Histogram shown = app::Regroup(byDay_, step);
  const auto& buckets = shown.buckets[KindBox->currentIndex()];
  mark_.reset();
  if (available_) {
    for (const auto& bucket : buckets) {
      if (bucket.needFrom <= *available_) {
        mark_ = bucket.first;
        break;
      }
    }
  }
  Chart->SetBuckets(buckets, MeasureBox->currentIndex() == 0, lang);
  Chart->SetMark(mark_);
  QString summary =
      Tr(app::texts::kHistogramSummary, lang).arg(byDay_.files).arg(Megabytes(byDay_.bytes)).arg(byDay_.unreadable);
  if (available_) summary += "  " + Tr(app::texts::kHistogramFree, lang).arg(Megabytes(*available_));
  if (byDay_.aborted) summary += "  " + Tr(app::texts::kHistogramStopped, lang);
  Summary->setText(summary);
}

void HistogramDialog::reject() {
  if (walking_) {
    // The walk ends after its current entry; the dialog closes then.
    closeAfterWalk_ = true;
    engine::AbortFlag.store(true);
    return;
  }
  QDialog::reject();
}

}  // namespace tamberlo::window
