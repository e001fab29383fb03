// The date histogram dialog of the Extras menu: files or bytes of the
// source tree per day, week or month of one date kind, with the running
// total "selected if the cut-off were here"; a click on a bar hands its
// first day to the window's date condition.
#pragma once

#include <QDate>
#include <QDialog>
#include <QWidget>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <array>
#include <functional>
#include <optional>

#include "app/histogram.h"
#include "app/histogram_pick.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRubberBand;

namespace tamberlo::window {

// The chart: Qt Charts gives the date axis, the bars' scale on the left,
// the running total from each bucket to the newest as a line on its own
// scale on the right, and the mapping between them; the bars themselves
// are painted under it from that mapping (Qt Charts' bar and area series
// take over half a second for each repaint of 11,000 days). Buckets
// narrower than a pixel column share one bar, the highest of them, so
// thirty years of days paint as fast as a year. The day where the
// selection starts to fit and the chosen cut-off are marked. The wheel
// zooms around the pointer, a drag zooms to the days it spans, ResetZoom
// shows every bucket again.
class HistogramChart : public QChartView {
 public:
  explicit HistogramChart(QWidget* parent = nullptr);
  void SetBuckets(std::vector<app::HistogramBucket> buckets, app::HistogramStep step, bool bytes, int langNum);
  // A day to mark with a vertical line where the selection fits (none: no mark).
  void SetMark(std::optional<app::CalendarDay> day);
  // The chosen cut-off, marked with a line of its own.
  void SetChosen(std::optional<app::CalendarDay> day);
  std::optional<app::CalendarDay> Chosen() const { return chosen_; }
  // Where |day| begins on the date axis (viewport coordinates).
  int DayX(const app::CalendarDay& day) const;
  // The bucket under |x| (viewport coordinates), or -1.
  int BucketAt(int x) const;
  // The left edge of bucket |index|'s bar (viewport coordinates).
  int BarLeft(int index) const;
  // Shows the days from |first| to |last| (both included), within the buckets' days.
  void ZoomTo(QDate first, QDate last);
  void ResetZoom();
  bool Zoomed() const;
  // The first and last day shown.
  QDate FirstShown() const;
  QDate LastShown() const;
  // The tooltip of bucket |index|: its days, files and bytes, and what a
  // cut-off on its first day selects.
  QString ToolTip(int index) const;
  // Called after a click on a bar, and when the zoom changes.
  std::function<void(int index)> clicked;
  std::function<void()> zoomed;
  const std::vector<app::HistogramBucket>& Buckets() const { return buckets_; }
  QDateTimeAxis* DateAxis;
  QValueAxis* BarAxis;
  QValueAxis* TotalAxis;
  QLineSeries* Scale;  // no line: places the bars on the date axis and the left scale
  QLineSeries* Total;
  // The bars shown: first and last moment (ms since the epoch) and height.
  struct Bar {
    double left, right, height;
  };
  const std::vector<Bar>& BarsShown() const { return bars_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  qint64 Start(int index) const;
  qint64 End(int index) const;
  qint64 TimeAt(int x) const;
  int XOf(qint64 time) const;
  void ShowRange(qint64 from, qint64 to);
  void Rebuild();
  std::vector<app::HistogramBucket> buckets_;
  std::vector<qint64> starts_;  // each bucket's first moment, ms since the epoch (local midnight)
  app::HistogramStep step_ = app::HistogramStep::kDay;
  bool bytes_ = true;
  int langNum_ = 0;
  std::optional<app::CalendarDay> mark_, chosen_;
  qint64 from_ = 0, to_ = 1;  // the range shown
  std::vector<Bar> bars_;
  QRubberBand* band_;
  int pressX_ = -1;
  bool dragging_ = false;
};

class HistogramDialog : public QDialog {
 public:
  // |conditions| gives the exclusions and the language (as the window held
  // them when the dialog opened); |pick| receives the kind and the first
  // day of a clicked bar.
  HistogramDialog(std::string source, std::string destination, engine::FixedConditions conditions,
                  std::function<void(app::DateKind, app::CalendarDay)> pick, QWidget* parent = nullptr);

  // Walks the source (the dialog stays responsive; Stop or closing ends
  // the walk after the current entry). Started once the dialog is shown.
  void Walk();
  bool Walking() const { return walking_; }
  const app::Histogram& ByDay() const { return byDay_; }
  // The marked day: the earliest first day whose selection fits in the
  // destination's free space (whole clusters).
  std::optional<app::CalendarDay> Mark() const { return mark_; }

  QComboBox* StepBox;
  QComboBox* KindBox;
  QComboBox* MeasureBox;
  HistogramChart* Chart;
  QLabel* Summary;
  QPushButton* ResetButton;
  QPushButton* StopButton;
  QPushButton* CloseButton;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Show();
  std::string source_, destination_;
  engine::FixedConditions conditions_;
  std::function<void(app::DateKind, app::CalendarDay)> pick_;
  app::Histogram byDay_;
  std::optional<std::uint64_t> available_;  // the destination's free bytes, when it is known
  std::optional<app::CalendarDay> mark_;
  app::HistogramPicks picks_;  // the cut-off of each date kind
  bool walked_ = false, walking_ = false, closeAfterWalk_ = false;
  engine::RunStop stop_;  // the dialog's own walk's: a run of the window beside it goes on
};

}  // namespace tamberlo::window
