/*
 * Shows when the files under a folder were dated, as a bar chart with a running-total line, and
 * lets the user pick a day from it. HistogramChart uses Qt Charts for the axes and the total line
 * but paints the bars itself beneath the chart. SetBuckets stores the buckets and their start
 * times, and ShowRange settles the visible span. Rebuild then turns the buckets in that span into
 * bars_ and line points fitted to the view's width. Dragging and the wheel change the span, and
 * clicks report a bucket through the clicked callback. HistogramDialog walks the folders once, on
 * first show, and keeps the result by day. It regroups that result by the chosen step and date
 * kind on every change, marking the first bucket whose need fits the destination's free space.
 * Closing during the walk stops the walk and closes once it has returned.
 */
#include "window/histogram_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QWheelEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "app/fit.h"
#include "app/texts.h"
#include "platform/space.h"
#include "window/captions.h"

namespace tamberlo::window {
namespace {

QString Megabytes(std::uint64_t bytes) { return QString::fromStdString(app::MegabytesText(bytes)); }

QString DayString(const app::CalendarDay& day) { return QString::fromStdString(app::DayText(day)); }

}  // namespace

HistogramChart::HistogramChart(QWidget* parent) : QChartView(parent) {
  setObjectName("HistogramChart");
  setMouseTracking(true);
  // Tracking on the viewport gives move events without a pressed button, which the tooltips need.
  viewport()->setMouseTracking(true);
  setMinimumSize(480, 240);
  setCursor(Qt::PointingHandCursor);
  setRenderHint(QPainter::Antialiasing, false);
  // The chart view's own rubber band is off; band_ spans only the horizontal drag, at the plot's
  // full height.
  setRubberBand(QChartView::NoRubberBand);
  QChart* c = chart();
  c->legend()->hide();
  c->setMargins(QMargins(4, 4, 4, 4));
  c->setBackgroundRoundness(0);
  DateAxis = new QDateTimeAxis(c);
  DateAxis->setFormat(QStringLiteral("yyyy-MM-dd"));
  BarAxis = new QValueAxis(c);
  TotalAxis = new QValueAxis(c);
  c->addAxis(DateAxis, Qt::AlignBottom);
  c->addAxis(BarAxis, Qt::AlignLeft);
  c->addAxis(TotalAxis, Qt::AlignRight);
  // The scene background is left clear so that the bars painted in drawBackground show through.
  c->setBackgroundVisible(false);  // the bars are painted beneath the chart
  setBackgroundBrush(palette().base());
  // Scale has no pen and is never seen. It carries DateAxis and BarAxis, so it serves every
  // mapping between milliseconds and positions.
  Scale = new QLineSeries(c);
  Scale->setPen(Qt::NoPen);
  Total = new QLineSeries(c);
  const QColor line(200, 60, 40);
  Total->setPen(QPen(line, 2));
  c->addSeries(Scale);
  c->addSeries(Total);
  Scale->attachAxis(DateAxis);
  Scale->attachAxis(BarAxis);
  Total->attachAxis(DateAxis);
  Total->attachAxis(TotalAxis);
  TotalAxis->setLinePenColor(line);
  TotalAxis->setLabelsColor(line);
  TotalAxis->setGridLineVisible(false);
  band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
}

// The index must be within the buckets; starts_ is filled by SetBuckets in the same order.
qint64 HistogramChart::Start(int index) const { return starts_[index]; }

// The end is exclusive: local midnight of the day after a day bucket, of seven days after a week's
// first day, or of the same day in the next month for a month bucket.
qint64 HistogramChart::End(int index) const {
  const app::CalendarDay& first = buckets_[index].first;
  QDate day(first.year, first.month, first.day);
  switch (step_) {
    case app::HistogramStep::kDay: day = day.addDays(1); break;
    case app::HistogramStep::kWeek: day = day.addDays(7); break;
    case app::HistogramStep::kMonth: day = day.addMonths(1); break;
  }
  return day.startOfDay().toMSecsSinceEpoch();
}

void HistogramChart::SetBuckets(std::vector<app::HistogramBucket> buckets, app::HistogramStep step, bool bytes,
                                int langNum) {
  using namespace app::texts;
  buckets_ = std::move(buckets);
  step_ = step;
  bytes_ = bytes;
  langNum_ = langNum;
  starts_.clear();
  // The start times are precomputed once, so BucketAt can binary-search them.
  for (const auto& b : buckets_) starts_.push_back(QDate(b.first.year, b.first.month, b.first.day).startOfDay().toMSecsSinceEpoch());
  // Index 0 of the axis texts is bytes and index 1 is file counts; the bar axis title adds the
  // step's name.
  BarAxis->setTitleText(Tr(kHistogramBarAxis[bytes ? 0 : 1], langNum) + " / " +
                        Tr(kHistogramSteps[static_cast<int>(step)], langNum));
  TotalAxis->setTitleText(Tr(kHistogramTotalAxis[bytes ? 0 : 1], langNum));
  // Each new set of buckets shows its full range again, which also rebuilds the chart.
  ResetZoom();
}

void HistogramChart::SetMark(std::optional<app::CalendarDay> day) {
  mark_ = day;
  scene()->update();
}

void HistogramChart::SetChosen(std::optional<app::CalendarDay> day) {
  chosen_ = day;
  scene()->update();
}

// With no buckets, the chart shows today as one day of 86,400,000 ms.
void HistogramChart::ResetZoom() {
  if (buckets_.empty()) {
    const qint64 today = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
    ShowRange(today, today + 86400000);
    return;
  }
  ShowRange(Start(0), End(static_cast<int>(buckets_.size()) - 1));
}

bool HistogramChart::Zoomed() const {
  // The span is zoomed when it is narrower than the first bucket's start to the last bucket's end.
  return !buckets_.empty() && (from_ > Start(0) || to_ < End(static_cast<int>(buckets_.size()) - 1));
}

void HistogramChart::ZoomTo(QDate first, QDate last) {
  // The last day is inclusive, so the span ends at the next day's midnight.
  ShowRange(first.startOfDay().toMSecsSinceEpoch(), last.addDays(1).startOfDay().toMSecsSinceEpoch());
}

QDate HistogramChart::FirstShown() const { return QDateTime::fromMSecsSinceEpoch(from_).date(); }
// to_ is exclusive, so the last day shown is the one holding the millisecond before it.
QDate HistogramChart::LastShown() const { return QDateTime::fromMSecsSinceEpoch(to_ - 1).date(); }

void HistogramChart::ShowRange(qint64 from, qint64 to) {
  // Within the buckets' days, two days at least.
  if (!buckets_.empty()) {
    std::tie(from, to) =
        app::ZoomSpan<qint64>(from, to, Start(0), End(static_cast<int>(buckets_.size()) - 1), 2 * 86400000LL);
  }
  from_ = from;
  // Keeping to_ above from_ keeps perColumn in Rebuild above zero.
  to_ = std::max(to, from + 1);
  Rebuild();
  // The dialog uses this callback to enable its Reset button.
  if (zoomed) zoomed();
}

void HistogramChart::Rebuild() {
  auto value = [this](const app::HistogramBucket& b) {
    // Bytes are shown in MiB (1,048,576 bytes each).
    return bytes_ ? static_cast<double>(b.bytes) / 1048576.0 : static_cast<double>(b.files);
  };
  auto total = [this](const app::HistogramBucket& b) {
    return bytes_ ? static_cast<double>(b.bytesFrom) / 1048576.0 : static_cast<double>(b.filesFrom);
  };
  // One column a pixel of the plot (the view's width bounds it).
  const int columns = std::max(100, viewport()->width());
  const double perColumn = static_cast<double>(to_ - from_) / columns;
  QList<QPointF> line;
  bars_.clear();
  double highest = 0;
  int column = -1;
  double columnHighest = 0, columnRight = 0;
  // Narrow buckets that fall in one pixel column become a single bar, as high as the highest of
  // them.
  auto flush = [&] {
    if (column < 0) return;
    // To the end of its last bucket: a month two pixels wide leaves no gap.
    const double left = from_ + column * perColumn, right = std::max(left + perColumn, columnRight);
    bars_.push_back({left, right, columnHighest});
    column = -1;
    columnHighest = 0;
    columnRight = 0;
  };
  const int count = static_cast<int>(buckets_.size());
  // Any column is 0 or more, so the first bucket in the span always adds line points.
  int lineColumn = -2;
  for (int i = 0; i < count; ++i) {
    const qint64 start = Start(i), end = End(i);
    // The running total holds from a bucket's first day to the next bucket's.
    const qint64 next = i + 1 < count ? Start(i + 1) : end;
    if (next > from_ && start < to_) {
      const int at = static_cast<int>((std::max(start, from_) - from_) / perColumn);
      // At most one step of the line is added per column, apart from the last bucket and a bucket
      // reaching the span's end. This keeps a span of many narrow buckets from adding two points
      // for each.
      if (at != lineColumn || i + 1 == count || next >= to_) {
        line << QPointF(static_cast<double>(std::max(start, from_)), total(buckets_[i]))
             << QPointF(static_cast<double>(std::min(next, to_)), total(buckets_[i]));
        lineColumn = at;
      }
    }
    if (end <= from_ || start >= to_) continue;
    const double v = value(buckets_[i]);
    highest = std::max(highest, v);
    const double width = (end - start) / perColumn;
    // A bucket 3 or more pixels wide gets its own bar. From 6 pixels on, 12% of its length is left
    // as a gap, so the 20-pixel day above is drawn as 0.88 of a day.
    if (width >= 3) {
      flush();
      // A gap between bars that are wide enough to show one.
      const double gap = width >= 6 ? (end - start) * 0.12 : 0.0;
      const double left = static_cast<double>(start), right = static_cast<double>(end) - gap;
      bars_.push_back({left, right, v});
    } else {
      const int at = static_cast<int>((std::max(start, from_) - from_) / perColumn);
      if (at != column) flush();
      column = at;
      columnHighest = std::max(columnHighest, v);
      columnRight = std::max(columnRight, static_cast<double>(std::min(end, to_)));
    }
  }
  flush();
  // Scale's two points span the shown range, so its axes follow from_ and to_.
  Scale->replace({QPointF(static_cast<double>(from_), 0), QPointF(static_cast<double>(to_), 0)});
  Total->replace(line);
  DateAxis->setRange(QDateTime::fromMSecsSinceEpoch(from_), QDateTime::fromMSecsSinceEpoch(to_));
  const qint64 days = (to_ - from_) / 86400000;
  // Spans over 3×366 days are labelled by month.
  DateAxis->setFormat(days > 3 * 366 ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd"));
  // There is one date tick per 110 pixels, from 2 to 10, so 600 pixels give 5.
  DateAxis->setTickCount(std::clamp(viewport()->width() / 110, 2, 10));
  // A floor of 0.01 MiB or one file keeps the axis from an empty range when all values are zero;
  // 5% headroom keeps the top bar below the frame.
  BarAxis->setRange(0, std::max(highest, bytes_ ? 0.01 : 1.0) * 1.05);
  BarAxis->applyNiceNumbers();
  BarAxis->setLabelFormat(BarAxis->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.3g"));
  // The right axis is scaled from the first bucket's total, whatever span is shown.
  const double all = buckets_.empty() ? 1.0 : std::max(total(buckets_.front()), bytes_ ? 0.01 : 1.0);
  TotalAxis->setRange(0, all * 1.05);
  TotalAxis->applyNiceNumbers();
  TotalAxis->setLabelFormat(TotalAxis->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.3g"));
  scene()->update();
}

// Converts a viewport x into milliseconds through Scale's axes; XOf is its inverse.
qint64 HistogramChart::TimeAt(int x) const {
  const QPointF scenePoint = mapToScene(QPoint(x, 0));
  const QPointF value = chart()->mapToValue(chart()->mapFromScene(scenePoint), Scale);
  return static_cast<qint64>(value.x());
}

int HistogramChart::XOf(qint64 time) const {
  const QPointF position = chart()->mapToPosition(QPointF(static_cast<double>(time), 0), Scale);
  return mapFromScene(chart()->mapToScene(position)).x();
}

int HistogramChart::BarLeft(int index) const { return XOf(Start(index)); }

int HistogramChart::DayX(const app::CalendarDay& day) const {
  return XOf(QDate(day.year, day.month, day.day).startOfDay().toMSecsSinceEpoch());
}

// No bucket (-1) is returned left or right of the plot or when there are no buckets. upper_bound
// finds the last bucket starting at or before the moment. Otherwise, that bucket and the next are
// checked for an edge within 3 pixels, so a pointer 2 pixels past a bucket's end still picks it.
int HistogramChart::BucketAt(int x) const {
  const QRectF plot = chart()->plotArea();
  const qreal sceneX = mapToScene(QPoint(x, 0)).x();
  if (buckets_.empty() || sceneX < plot.left() || sceneX > plot.right()) return -1;
  const qint64 time = TimeAt(x);
  // The bucket that holds the moment, else the nearest within three pixels
  // (narrow bars share a column).
  auto after = std::upper_bound(starts_.begin(), starts_.end(), time);
  const int holding = static_cast<int>(after - starts_.begin()) - 1;
  if (holding >= 0 && time < End(holding)) return holding;
  int best = -1, bestDistance = 4;
  for (int i : {holding, holding + 1}) {
    if (i < 0 || i >= static_cast<int>(buckets_.size())) continue;
    const int distance = std::min(std::abs(XOf(Start(i)) - x), std::abs(XOf(End(i)) - x));
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

QString HistogramChart::ToolTip(int index) const {
  const auto& b = buckets_[index];
  QString days = DayString(b.first);
  if (step_ != app::HistogramStep::kDay) {
    // For weeks and months, the range ends on the day before the exclusive end.
    days += QString::fromUtf8(" – ") + QDateTime::fromMSecsSinceEpoch(End(index)).date().addDays(-1).toString(Qt::ISODate);
  }
  QString tip = Tr(app::texts::kHistogramBar, langNum_)
                    .arg(days)
                    .arg(b.files)
                    .arg(Megabytes(b.bytes))
                    .arg(b.filesFrom)
                    .arg(Megabytes(b.bytesFrom));
  tip.replace("\r\n", "\n");
  return tip;
}

void HistogramChart::drawBackground(QPainter* painter, const QRectF& rect) {
  QChartView::drawBackground(painter, rect);
  const QRectF plot = chart()->plotArea();
  painter->save();
  painter->setClipRect(plot);
  const QColor bar = palette().color(QPalette::Highlight);
  for (const Bar& b : bars_) {
    const QPointF top = chart()->mapToPosition(QPointF(b.left, b.height), Scale);
    const QPointF right = chart()->mapToPosition(QPointF(b.right, 0), Scale);
    // At least a pixel wide and, for any files at all, a pixel high.
    QRectF shape(QPointF(top.x(), std::min(top.y(), plot.bottom() - 1)), QPointF(std::max(right.x(), top.x() + 1), plot.bottom()));
    painter->fillRect(shape, bar);
  }
  painter->restore();
}

void HistogramChart::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  if (buckets_.empty()) return;
  const QRectF plot = chart()->plotArea();
  auto markAt = [&](const app::CalendarDay& day, const QColor& color, Qt::PenStyle style, const QString& label) {
    const qint64 time = QDate(day.year, day.month, day.day).startOfDay().toMSecsSinceEpoch();
    // Marks outside the shown span are not drawn.
    if (time < from_ || time > to_) return;
    const qreal x = chart()->mapToPosition(QPointF(static_cast<double>(time), 0), Scale).x();
    painter->setPen(QPen(color, 2, style));
    painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    // The dashed fits mark's label sits 2 pixels below the top and the chosen mark's label 18
    // pixels below it, so the two labels do not overlap.
    painter->drawText(QRectF(x + 3, plot.top() + (style == Qt::DashLine ? 2 : 18), 200, 16), Qt::AlignLeft, label);
  };
  painter->save();
  if (mark_) markAt(*mark_, QColor(30, 140, 60), Qt::DashLine, Tr(app::texts::kHistogramFitsMark, langNum_) + " " + DayString(*mark_));
  if (chosen_) markAt(*chosen_, QColor(40, 40, 160), Qt::SolidLine, Tr(app::texts::kHistogramChosenMark, langNum_) + " " + DayString(*chosen_));
  painter->restore();
}

void HistogramChart::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag or a click. The base class is not called, so the chart gets
  // no press of its own.
  if (event->button() != Qt::LeftButton) return;
  pressX_ = event->position().toPoint().x();
  dragging_ = false;
}

void HistogramChart::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if ((event->buttons() & Qt::LeftButton) && pressX_ >= 0) {
    // Moves of 4 pixels or less still count as a click, so a shaky click does not zoom.
    if (!dragging_ && std::abs(x - pressX_) > 4) dragging_ = true;
    if (dragging_) {
      QToolTip::hideText();
      const QRectF plot = chart()->plotArea();
      const QPoint top = mapFromScene(QPointF(0, plot.top())), bottom = mapFromScene(QPointF(0, plot.bottom()));
      band_->setGeometry(QRect(QPoint(std::min(x, pressX_), top.y()), QPoint(std::max(x, pressX_), bottom.y())));
      band_->show();
    }
    return;
  }
  // Without a drag, the pointer's bucket gets a tooltip, and the tooltip hides off the bars.
  const int index = BucketAt(x);
  if (index < 0) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(event->globalPosition().toPoint(), ToolTip(index), viewport());
}

void HistogramChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressX_ < 0) return;
  const int x = event->position().toPoint().x();
  const int pressed = pressX_;
  // Resetting pressX_ ends the press, so later moves show tooltips again.
  pressX_ = -1;
  if (dragging_) {
    dragging_ = false;
    band_->hide();
    const qint64 a = TimeAt(std::min(x, pressed)), b = TimeAt(std::max(x, pressed));
    // The dragged span is clipped to the one shown before ShowRange applies its own bounds.
    ShowRange(std::max(a, from_), std::min(b, to_));
    return;
  }
  const int index = BucketAt(x);
  if (index >= 0 && clicked) clicked(index);
}

void HistogramChart::wheelEvent(QWheelEvent* event) {
  // A standard notch is 120 units; smaller deltas give 0 steps and are ignored.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0 || buckets_.empty()) return;
  // Zooms around the day under the pointer.
  const qint64 at = std::clamp(TimeAt(event->position().toPoint().x()), from_, to_);
  const double factor = std::pow(steps > 0 ? 0.8 : 1.25, std::abs(steps));
  // The moment under the pointer stays in place: with a span of days 0 to 100 and the pointer at
  // day 50, one notch in shows days 10 to 90.
  ShowRange(at - static_cast<qint64>((at - from_) * factor), at + static_cast<qint64>((to_ - at) * factor));
  event->accept();
}

void HistogramChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  // The number of columns depends on the width, so the bars are merged anew at each size.
  Rebuild();
}

HistogramDialog::HistogramDialog(std::string source, std::string destination, engine::FixedConditions conditions,
                                 std::function<void(app::DateKind, app::CalendarDay)> pick, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      destination_(std::move(destination)),
      conditions_(conditions),
      pick_(std::move(pick)),
      picks_(conditions_.dates) {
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
  // The date kind starts at modified.
  KindBox->setCurrentIndex(static_cast<int>(app::DateKind::kModified));
  MeasureBox = new QComboBox(this);
  MeasureBox->setObjectName("MeasureBox");
  for (const auto& text : kHistogramMeasures) MeasureBox->addItem(Tr(text, lang));
  Chart = new HistogramChart(this);
  Summary = new QLabel(this);
  Summary->setObjectName("Summary");
  auto* hint = new QLabel(Tr(kHistogramHint, lang), this);
  ResetButton = new QPushButton(Tr(kHistogramReset, lang), this);
  ResetButton->setObjectName("ResetButton");
  ResetButton->setEnabled(false);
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
  choices->addWidget(ResetButton);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Summary, 1);
  buttons->addWidget(StopButton);
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(Chart, 1);
  layout->addWidget(hint);
  layout->addLayout(buttons);
  resize(900, 520);

  // Any change of step, kind or measure regroups the walked data; none of them walks again.
  for (QComboBox* box : {StepBox, KindBox, MeasureBox}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Show(); });
  }
  connect(ResetButton, &QPushButton::clicked, this, [this] { Chart->ResetZoom(); });
  Chart->zoomed = [this] { ResetButton->setEnabled(Chart->Zoomed()); };
  connect(StopButton, &QPushButton::clicked, this, [this] { stop_.Raise(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { reject(); });
  // A click while walking, or one that picks no day, changes nothing. Otherwise the day is marked
  // and handed to pick_ with its date kind.
  Chart->clicked = [this](int index) {
    if (!pick_) return;
    const auto kind = static_cast<app::DateKind>(KindBox->currentIndex());
    const std::optional<app::CalendarDay> day = picks_.Click(kind, Chart->Buckets(), index, walking_);
    if (!day) return;
    Chart->SetChosen(*day);
    pick_(kind, *day);
  };
}

void HistogramDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!walked_) {
    walked_ = true;
    // The walk is queued, so the dialog is painted before the walk starts, and it happens only on
    // the first show.
    QTimer::singleShot(0, this, [this] { Walk(); });
  }
}

void HistogramDialog::Walk() {
  // Guards against a second walk starting from events processed during the first.
  if (walking_) return;
  walking_ = true;
  stop_.Clear();
  StopButton->setEnabled(true);
  const int lang = conditions_.langNum;
  std::uint64_t entries = 0;
  QElapsedTimer pump;
  pump.start();
  // The walk lets the dialog's waiting work run every few milliseconds, so
  // it paints, answers Stop and can be closed.
  byDay_ = app::BuildHistogram(source_, destination_, conditions_, app::HistogramStep::kDay, stop_, [&] {
    ++entries;
    // Events are processed at most every 30 ms, so the count stays cheap per entry.
    if (pump.elapsed() < 30) return;
    pump.restart();
    Summary->setText(Tr(app::texts::kHistogramCounting, lang).arg(entries));
    QApplication::processEvents();
  });
  walking_ = false;
  StopButton->setEnabled(false);
  platform::SpaceInfo space;
  // The free space is known only for a destination whose read reports 0; otherwise no fits mark is
  // drawn.
  if (!destination_.empty() && platform::ReadFreeSpace(destination_, space) == 0) available_ = space.available;
  // A close asked for during the walk takes effect here, after the walk has returned.
  if (closeAfterWalk_) {
    QDialog::reject();
    return;
  }
  Show();
}

void HistogramDialog::Show() {
  const int lang = conditions_.langNum;
  const auto step = static_cast<app::HistogramStep>(StepBox->currentIndex());
  // The daily data is regrouped on every call. buckets[] is indexed by the date kind's combo
  // index.
  const app::Histogram shown = app::Regroup(byDay_, step);
  const auto& buckets = shown.buckets[KindBox->currentIndex()];
  mark_.reset();
  if (available_) {
    for (const auto& bucket : buckets) {
      // The mark is the first bucket in order whose needFrom is no more than the free space. With
      // 5 GB free and needs of 8, 4 and 1 GB, it is the second bucket.
      if (bucket.needFrom <= *available_) {
        mark_ = bucket.first;
        break;
      }
    }
  }
  Chart->SetBuckets(buckets, step, MeasureBox->currentIndex() == 0, lang);
  Chart->SetMark(mark_);
  Chart->SetChosen(picks_.Chosen(static_cast<app::DateKind>(KindBox->currentIndex())));
  QString summary =
      Tr(app::texts::kHistogramSummary, lang).arg(byDay_.files).arg(Megabytes(byDay_.bytes)).arg(byDay_.unreadable);
  if (available_) summary += "  " + Tr(app::texts::kHistogramFree, lang).arg(Megabytes(*available_));
  if (byDay_.aborted) summary += "  " + Tr(app::texts::kHistogramStopped, lang);
  Summary->setText(summary);
}

// Escape and Close both come here.
void HistogramDialog::reject() {
  if (walking_) {
    // The walk ends after its current entry; the dialog closes then.
    closeAfterWalk_ = true;
    stop_.Raise();
    return;
  }
  QDialog::reject();
}

}  // namespace tamberlo::window
