// The date histogram dialog of the Extras menu: files or bytes of the
// source tree per day, week or month of one date kind, with the running
// total "selected if the cut-off were here"; a click on a bar hands its
// first day to the window's date condition.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/histogram.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tamberlo::window {

// The bar chart. Bars are the buckets oldest first; the line is the
// running total from each bucket to the newest.
class HistogramChart : public QWidget {
 public:
  explicit HistogramChart(QWidget* parent = nullptr);
  void SetBuckets(std::vector<app::HistogramBucket> buckets, bool bytes, int langNum);
  // A day to mark with a vertical line (none: no mark).
  void SetMark(std::optional<app::CalendarDay> day);
  // The bucket under |x| (widget coordinates), or -1.
  int BucketAt(int x) const;
  // The left edge of bucket |index|'s bar.
  int BarLeft(int index) const;
  std::function<void(int index)> clicked;
  const std::vector<app::HistogramBucket>& Buckets() const { return buckets_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRect Plot() const;
  std::vector<app::HistogramBucket> buckets_;
  bool bytes_ = true;
  int langNum_ = 0;
  std::optional<app::CalendarDay> mark_;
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
  bool walked_ = false, walking_ = false, closeAfterWalk_ = false;
};

}  // namespace tamberlo::window
