// The date histogram dialog (winwindow/histogram_dialog.h).
#include "winwindow/histogram_dialog.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "app/fit.h"
#include "app/histogram_pick.h"
#include "app/texts.h"
#include "platform/space.h"
#include "winwindow/dialogs.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

namespace texts = app::texts;

constexpr wchar_t kDialogClass[] = L"TamberloHistogram";
constexpr wchar_t kChartClass[] = L"TamberloHistogramChart";
// Control ids. 206 is skipped because it belongs to the chart, whose id comes from the header, and
// the static_assert keeps that id directly after the hint's.
enum : int {
  kStepBox = 201,
  kKindBox,
  kMeasureBox,
  kResetButton,
  kHint,
  kSummary = 207,
  kStopButton,
};
static_assert(kHint + 1 == kHistogramChartId);
// Private messages. kWalkMessage is posted once the dialog is shown, so the walk starts from
// inside the modal loop. kBarsMessage asks the chart for its drawn bars, with lParam pointing to
// the vector to fill.
constexpr UINT kWalkMessage = WM_APP + 1;
constexpr UINT kBarsMessage = WM_APP + 2;

// Days since 1970-01-01 of a calendar day, and back.
long long DayNumber(const app::CalendarDay& d) {
  // March counts as the first month, so a leap day falls at the end of a year, and days are
  // counted in 400-year eras of 146097 days. Trace for 1970-01-01: y=1969, era=4, yoe=369,
  // doy=306, doe=135080; 4*146097+135080-719468 = 0.
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  // Subtracting 399 before dividing makes the division floor for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = static_cast<unsigned>((153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

app::CalendarDay FromDayNumber(long long z) {
  // Inverse of DayNumber, using the same March-based eras. Trace for z=0: z=719468, era=4,
  // doe=135080, yoe=369, doy=306, mp=10, day=1, month=1, year=369+1600+1=1970.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return app::CalendarDay{year, month, day};
}

// The day after a bucket's last day.
long long BucketEnd(const app::CalendarDay& first, app::HistogramStep step) {
  // The end is exclusive. For months, the next month's first day is built, so 2023-12-05 gives the
  // day number of 2024-01-01.
  switch (step) {
    case app::HistogramStep::kDay: return DayNumber(first) + 1;
    case app::HistogramStep::kWeek: return DayNumber(first) + 7;
    case app::HistogramStep::kMonth: {
      app::CalendarDay next{first.year + (first.month == 12 ? 1 : 0), first.month == 12 ? 1 : first.month + 1, 1};
      return DayNumber(next);
    }
  }
  // Reached only for a step value outside the three cases; it is treated as one day.
  return DayNumber(first) + 1;
}

std::string Megabytes(std::uint64_t bytes) { return app::MegabytesText(bytes); }

// Formats axis numbers. When the scale's top is 10 or more they are whole, otherwise three
// significant digits: 0.5 on a scale topping at 2.5 prints "0.5".
std::wstring Number(double value, double top) {
  wchar_t text[64];
  std::swprintf(text, 64, top >= 10 ? L"%.0f" : L"%.3g", value);
  return text;
}

// A round step for about |parts| parts of |range|.
double NiceStep(double range, int parts) {
  // Takes the power of ten at or below range/parts and returns the smallest of 1, 2, 2.5, 5 or 10
  // times it that reaches that share. Example: range 1050 in 5 parts gives raw 210, power 100,
  // step 250.
  const double raw = range / std::max(parts, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (f * power >= raw) return f * power;
  }
  return 10 * power;
}

// The chart: the bars of the buckets, the running total from each bucket
// to the newest as a line on its own scale on the right, the fit mark and
// the chosen cut-off. Buckets narrower than three pixels share one bar per
// pixel column, the highest of them. The wheel zooms around the pointer,
// a drag zooms to the days it spans.
class Chart {
 public:
  // One drawn rectangle. left and right are in days, and bucket is the index whose value it shows;
  // for a merged pixel column that is the highest bucket in it.
  struct Bar {
    double left, right, height;  // days, and the value
    int bucket;
  };

  // Set by the dialog after creating the control. While it is null, Plot measures a 400 x 200
  // client area instead.
  HWND window = nullptr;
  // Called with a bucket index when a press ends without a drag, and after every change of the
  // shown range.
  std::function<void(int bucket)> clicked;
  std::function<void()> zoomed;

  // The buckets must be in ascending first-day order, because BucketAt binary-searches starts_ and
  // ResetZoom takes the front and back as the whole span. Replacing the buckets always resets the
  // zoom, which rebuilds the bars.
  void SetBuckets(std::vector<app::HistogramBucket> buckets, app::HistogramStep step, bool bytes, int langNum) {
    buckets_ = std::move(buckets);
    step_ = step;
    bytes_ = bytes;
    langNum_ = langNum;
    starts_.clear();
    ends_.clear();
    for (const auto& b : buckets_) {
      starts_.push_back(static_cast<double>(DayNumber(b.first)));
      ends_.push_back(static_cast<double>(BucketEnd(b.first, step)));
    }
    ResetZoom();
  }
  // Only stores the day and repaints; marks outside the shown days are skipped when painting.
  void SetMark(std::optional<app::CalendarDay> day) {
    mark_ = day;
    Invalidate();
  }
  void SetChosen(std::optional<app::CalendarDay> day) {
    chosen_ = day;
    Invalidate();
  }
  const std::vector<app::HistogramBucket>& Buckets() const { return buckets_; }
  // With no buckets it shows days 0 to 1, so the scale arithmetic still has a non-zero span.
  void ResetZoom() {
    if (buckets_.empty()) {
      ShowRange(0, 1);
      return;
    }
    ShowRange(starts_.front(), ends_.back());
  }
  // True when either edge of the shown days lies inside the buckets' full span; the dialog uses it
  // to enable Reset.
  bool Zoomed() const { return !buckets_.empty() && (from_ > starts_.front() || to_ < ends_.back()); }

  void ShowRange(double from, double to) {
    // Within the buckets' days, two days at least.
    if (!buckets_.empty()) std::tie(from, to) = app::ZoomSpan(from, to, starts_.front(), ends_.back(), 2.0);
    from_ = from;
    // Keeps the span above zero so the divisions in XOf, DayAt and Rebuild stay defined.
    to_ = std::max(to, from + 1e-6);
    // Bars depend on how many days fall in each pixel column, so any range change rebuilds them
    // before the zoomed callback runs.
    Rebuild();
    if (zoomed) zoomed();
  }

  // Margins leave 64 pixels on the left for the bar numbers, 72 on the right for the total
  // numbers, 24 on top for the titles and 26 below for the dates, all scaled for the window's dpi.
  // The max calls keep the plot at least one pixel wide and high.
  RECT Plot() const {
    RECT client{0, 0, 400, 200};
    if (window) GetClientRect(window, &client);
    auto s = [this](int pixels) { return ScaleForWindow(window, pixels); };
    return RECT{client.left + s(64), client.top + s(24), std::max(client.right - s(72), client.left + s(65)),
                std::max(client.bottom - s(26), client.top + s(25))};
  }
  // Linear map from days to client x; DayAt is its inverse and never divides by a zero width.
  int XOf(double day) const {
    const RECT plot = Plot();
    return plot.left + static_cast<int>(std::lround((day - from_) / (to_ - from_) * (plot.right - plot.left)));
  }
  double DayAt(int x) const {
    const RECT plot = Plot();
    return from_ + (x - plot.left) * (to_ - from_) / std::max(1L, plot.right - plot.left);
  }

  // Uses at least 100 columns even on a narrow plot. Buckets three or more columns wide get their
  // own bar, and narrower ones merge into per-column bars. Example: 3650 days over 730 pixels is 5
  // days per column, so day buckets (0.2 columns wide) merge five to a column, while month buckets
  // (about 6 columns wide) stand alone with a gap.
  void Rebuild() {
    const RECT plot = Plot();
    const int columns = std::max<int>(100, plot.right - plot.left);
    const double perColumn = (to_ - from_) / columns;
    bars_.clear();
    highest_ = 0;
    int column = -1, columnBucket = -1;
    double columnHighest = -1, columnRight = 0;
    // Emits the pending merged column. Its right edge is at least one column past its left and
    // reaches the last merged bucket's end when that is further.
    auto flush = [&] {
      if (column < 0) return;
      const double left = from_ + column * perColumn, right = std::max(left + perColumn, columnRight);
      bars_.push_back({left, right, columnHighest, columnBucket});
      column = -1;
      columnHighest = -1;
      columnRight = 0;
    };
    for (int i = 0; i < static_cast<int>(buckets_.size()); ++i) {
      const double start = starts_[i], end = ends_[i];
      // Buckets outside the shown days are skipped, so highest_ and the bar scale follow the zoom.
      if (end <= from_ || start >= to_) continue;
      const double v = Value(buckets_[i]);
      highest_ = std::max(highest_, v);
      const double width = (end - start) / perColumn;
      if (width >= 3) {
        flush();
        // A gap between bars that are wide enough to show one.
        const double gap = width >= 6 ? (end - start) * 0.12 : 0.0;
        bars_.push_back({start, end - gap, v, i});
      } else {
        // The column of the bucket's start, clipped to the left edge of the view.
        const int at = static_cast<int>((std::max(start, from_) - from_) / perColumn);
        if (at != column) flush();
        column = at;
        if (v > columnHighest) columnHighest = v, columnBucket = i;
        columnRight = std::max(columnRight, std::min(end, to_));
      }
    }
    flush();
    // A floor of one file or 0.01 MB gives an empty view a scale, and 5% headroom is added before
    // rounding up to a whole step. Example: highest 40 becomes 42, the step is 10, the top is 50.
    barTop_ = std::max(highest_, bytes_ ? 0.01 : 1.0) * 1.05;
    barStep_ = NiceStep(barTop_, 5);
    barTop_ = std::ceil(barTop_ / barStep_) * barStep_;
    // The total scale comes from the first bucket's running total, which, counting to the newest,
    // is the largest. It ignores the zoom, so the line keeps its scale while zooming.
    const double all = buckets_.empty() ? 1.0 : std::max(Total(buckets_.front()), bytes_ ? 0.01 : 1.0);
    totalTop_ = all * 1.05;
    totalStep_ = NiceStep(totalTop_, 5);
    totalTop_ = std::ceil(totalTop_ / totalStep_) * totalStep_;
    Invalidate();
  }

  // The bar under |x| (client pixels): the bucket holding that day, else
  // the nearest edge within three pixels; -1 for none.
  int BucketAt(int x) const {
    const RECT plot = Plot();
    if (buckets_.empty() || x < plot.left || x > plot.right) return -1;
    const double day = DayAt(x);
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), day);
    const int holding = static_cast<int>(after - starts_.begin()) - 1;
    if (holding >= 0 && day < ends_[holding]) return holding;
    // Distances must be below 4 scaled pixels, so at most 3 count as near.
    int best = -1, bestDistance = ScaleForWindow(window, 4);
    for (int i : {holding, holding + 1}) {
      if (i < 0 || i >= static_cast<int>(buckets_.size())) continue;
      const int distance = std::min(std::abs(XOf(starts_[i]) - x), std::abs(XOf(ends_[i]) - x));
      if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
  }

  RECT BarRect(const Bar& bar) const {
    const RECT plot = Plot();
    const int left = XOf(bar.left), right = std::max(XOf(bar.right), left + 1);
    // Heights are proportional to barTop_, which Rebuild made at least the highest visible value,
    // so a bar never rises above the plot.
    const int height = static_cast<int>(std::lround(bar.height / barTop_ * (plot.bottom - plot.top)));
    // At least a pixel high for any files at all.
    const int top = plot.bottom - std::max(height, bar.height > 0 ? 1 : 0);
    // Clipped horizontally to the plot, because a bar's days may start before or end after the
    // shown range.
    return RECT{std::max(left, static_cast<int>(plot.left)), top, std::min(right, static_cast<int>(plot.right)),
                plot.bottom};
  }

  // The bars as painted, in client pixels with their bucket's data; HistogramBars fetches this
  // through kBarsMessage.
  std::vector<HistogramBarShown> Shown() const {
    std::vector<HistogramBarShown> shown;
    for (const Bar& bar : bars_) {
      const auto& b = buckets_[bar.bucket];
      shown.push_back({BarRect(bar), bar.bucket, b.first, b.files, b.bytes});
    }
    return shown;
  }

  // Draws into a memory bitmap and copies it to the window in one BitBlt, so the chart does not
  // flicker; WM_ERASEBKGND is suppressed for the same reason. The font is the parent's, which the
  // dialog answers from font_.
  void Paint(HDC target) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0)));
    // The theme's list colours, else the system's.
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    HBRUSH background = GetSysColorBrush(COLOR_WINDOW);
    // The theme callback sets the text colour on the dc, so that colour is read back from it.
    if (const auto themed =
            ThemeControlColour(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window))) {
      background = reinterpret_cast<HBRUSH>(*themed);
      text = GetTextColor(dc);
    }
    FillRect(dc, &client, background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    const RECT plot = Plot();
    const COLORREF lineColour = RGB(200, 60, 40);
    auto s = [this](int pixels) { return ScaleForWindow(window, pixels); };

    // The bars.
    HBRUSH barBrush = GetSysColorBrush(COLOR_HIGHLIGHT);
    for (const Bar& bar : bars_) {
      const RECT r = BarRect(bar);
      FillRect(dc, &r, barBrush);
    }
    // The axes' frame and their numbers.
    HPEN axisPen = CreatePen(PS_SOLID, 1, text);
    HGDIOBJ oldPen = SelectObject(dc, axisPen);
    MoveToEx(dc, plot.left, plot.top, nullptr);
    LineTo(dc, plot.left, plot.bottom);
    LineTo(dc, plot.right, plot.bottom);
    LineTo(dc, plot.right, plot.top - 1);
    // Adding half a step to the limit keeps the top tick even when repeated floating additions
    // land just above barTop_.
    for (double v = 0; v <= barTop_ + barStep_ / 2; v += barStep_) {
      const int y = plot.bottom - static_cast<int>(std::lround(v / barTop_ * (plot.bottom - plot.top)));
      MoveToEx(dc, plot.left - s(4), y, nullptr);
      LineTo(dc, plot.left, y);
      RECT label{0, y - s(8), plot.left - s(6), y + s(8)};
      DrawTextW(dc, Number(v, barTop_).c_str(), -1, &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    const std::wstring barTitle = Wide(texts::kHistogramBarAxis[bytes_ ? 0 : 1].For(langNum_)) + L" / " +
                                  Wide(texts::kHistogramSteps[static_cast<int>(step_)].For(langNum_));
    RECT barTitleRect{s(4), s(2), client.right / 2, plot.top - s(4)};
    DrawTextW(dc, barTitle.c_str(), -1, &barTitleRect, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    // The date axis: a few whole days, evenly spaced.
    const int ticks = std::clamp(static_cast<int>(plot.right - plot.left) / s(110), 2, 10);
    // Spans longer than three years keep only the first seven characters of each date label.
    const bool months = to_ - from_ > 3 * 366;
    const double every = std::max(1.0, std::ceil((to_ - from_) / ticks));
    for (double day = std::ceil(from_); day <= to_ + 1e-9; day += every) {
      const int x = XOf(day);
      MoveToEx(dc, x, plot.bottom, nullptr);
      LineTo(dc, x, plot.bottom + s(4));
      // The small epsilon keeps a tick day that sums to just under a whole number on that day.
      std::string label = app::DayText(FromDayNumber(static_cast<long long>(std::floor(day + 1e-9))));
      if (months) label.resize(7);
      RECT r{x - s(60), plot.bottom + s(5), x + s(60), client.bottom};
      DrawTextW(dc, Wide(label).c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    SelectObject(dc, oldPen);
    DeleteObject(axisPen);

    // The running total: from each bucket's first day to the next one's.
    HPEN linePen = CreatePen(PS_SOLID, s(2), lineColour);
    oldPen = SelectObject(dc, linePen);
    // The clip keeps the 2-pixel line inside the plot, with slack on top so a line at full height
    // is not cut in half.
    HRGN clip = CreateRectRgn(plot.left, plot.top - s(2), plot.right + 1, plot.bottom + 1);
    SelectClipRgn(dc, clip);
    bool started = false;
    for (int i = 0; i < static_cast<int>(buckets_.size()); ++i) {
      // Each level lasts until the next bucket starts, so days without a bucket keep the previous
      // level; the last bucket's level ends at its own end.
      const double next = i + 1 < static_cast<int>(buckets_.size()) ? starts_[i + 1] : ends_[i];
      if (next <= from_ || starts_[i] >= to_) continue;
      const int y =
          plot.bottom - static_cast<int>(std::lround(Total(buckets_[i]) / totalTop_ * (plot.bottom - plot.top)));
      const int x0 = XOf(std::max(starts_[i], from_)), x1 = XOf(std::min(next, to_));
      if (!started) {
        MoveToEx(dc, x0, y, nullptr);
        started = true;
      } else {
        LineTo(dc, x0, y);
      }
      LineTo(dc, x1, y);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, oldPen);
    DeleteObject(linePen);
    // Its scale on the right, in its colour.
    SetTextColor(dc, lineColour);
    for (double v = 0; v <= totalTop_ + totalStep_ / 2; v += totalStep_) {
      const int y = plot.bottom - static_cast<int>(std::lround(v / totalTop_ * (plot.bottom - plot.top)));
      RECT label{plot.right + s(4), y - s(8), client.right, y + s(8)};
      DrawTextW(dc, Number(v, totalTop_).c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    const std::wstring totalTitle = Wide(texts::kHistogramTotalAxis[bytes_ ? 0 : 1].For(langNum_));
    RECT totalTitleRect{client.right / 2, s(2), client.right - s(4), plot.top - s(4)};
    DrawTextW(dc, totalTitle.c_str(), -1, &totalTitleRect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);

    // The marks: where the selection fits (dashed), the chosen cut-off.
    auto markAt = [&](const app::CalendarDay& day, COLORREF colour, int style, const app::Text& name, int offset) {
      const double d = static_cast<double>(DayNumber(day));
      if (d < from_ || d > to_) return;
      const int x = XOf(d);
      HPEN pen = style == PS_DASH ? CreatePen(PS_DASH, 1, colour) : CreatePen(PS_SOLID, s(2), colour);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, x, plot.top, nullptr);
      LineTo(dc, x, plot.bottom);
      SelectObject(dc, old);
      DeleteObject(pen);
      SetTextColor(dc, colour);
      const std::wstring label = Wide(name.For(langNum_)) + L" " + Wide(app::DayText(day));
      RECT r{x + s(3), plot.top + offset, x + s(220), plot.top + offset + s(16)};
      DrawTextW(dc, label.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
    };
    if (!buckets_.empty()) {
      if (mark_) markAt(*mark_, RGB(30, 140, 60), PS_DASH, texts::kHistogramFitsMark, s(2));
      if (chosen_) markAt(*chosen_, RGB(40, 40, 160), PS_SOLID, texts::kHistogramChosenMark, s(18));
    }
    // The days a drag spans.
    if (dragging_) {
      // InvertRect flips the pixels already drawn, so the band shows over bars and lines alike.
      RECT band{std::min(pressX_, dragX_), plot.top, std::max(pressX_, dragX_), plot.bottom};
      InvertRect(dc, &band);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The original font and bitmap are selected back before the bitmap and dc are deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  // Capturing the mouse keeps moves and the release coming even when the pointer leaves the chart.
  void MouseDown(int x) {
    pressX_ = dragX_ = x;
    dragging_ = false;
    SetCapture(window);
  }
  void MouseMove(int x) {
    // pressX_ is -1 whenever no press is pending.
    if (pressX_ < 0 || GetCapture() != window) return;
    dragX_ = x;
    // Moving more than 4 scaled pixels turns the press into a drag; smaller moves still end as a
    // click.
    if (!dragging_ && std::abs(x - pressX_) > ScaleForWindow(window, 4)) dragging_ = true;
    if (dragging_) Invalidate();
  }
  void MouseUp(int x) {
    if (pressX_ < 0) return;
    const int pressed = pressX_;
    pressX_ = -1;
    if (GetCapture() == window) ReleaseCapture();
    if (dragging_) {
      dragging_ = false;
      // Zooms to the dragged days, clamped to the current view, in either drag direction.
      ShowRange(std::max(DayAt(std::min(x, pressed)), from_), std::min(DayAt(std::max(x, pressed)), to_));
      return;
    }
    const int index = BucketAt(x);
    if (index >= 0 && clicked) clicked(index);
  }
  void Wheel(int x, int delta) {
    // Wheel deltas below one notch (WHEEL_DELTA) are ignored.
    const int steps = delta / WHEEL_DELTA;
    if (steps == 0 || buckets_.empty()) return;
    const double at = std::clamp(DayAt(x), from_, to_);
    // Each notch away from the user zooms in by 0.8, each notch toward zooms out by 1.25. The day
    // under the pointer stays put: view 0–100, pointer at 40, one notch in gives 8–88.
    const double factor = std::pow(steps > 0 ? 0.8 : 1.25, std::abs(steps));
    ShowRange(at - (at - from_) * factor, at + (to_ - at) * factor);
  }

 private:
  // Bytes are shown in units of 1048576; the totals use the running counts bytesFrom and
  // filesFrom.
  double Value(const app::HistogramBucket& b) const {
    return bytes_ ? static_cast<double>(b.bytes) / 1048576.0 : static_cast<double>(b.files);
  }
  double Total(const app::HistogramBucket& b) const {
    return bytes_ ? static_cast<double>(b.bytesFrom) / 1048576.0 : static_cast<double>(b.filesFrom);
  }
  void Invalidate() {
    // No erase is requested, because Paint fills the whole client area itself.
    if (window) InvalidateRect(window, nullptr, FALSE);
  }

  std::vector<app::HistogramBucket> buckets_;
  std::vector<double> starts_, ends_;  // each bucket's first day and the day after its last
  app::HistogramStep step_ = app::HistogramStep::kDay;
  bool bytes_ = true;
  int langNum_ = 0;
  std::optional<app::CalendarDay> mark_, chosen_;
  // Fractional days, in the same numbering as DayNumber.
  double from_ = 0, to_ = 1;  // the days shown
  std::vector<Bar> bars_;
  // barTop_ and totalTop_ are the tops of the two scales, and barStep_ and totalStep_ are their
  // tick spacing.
  double highest_ = 0, barTop_ = 1, barStep_ = 1, totalTop_ = 1, totalStep_ = 1;
  // Client x of the press and of the latest move during a drag.
  int pressX_ = -1, dragX_ = -1;
  bool dragging_ = false;
};

LRESULT CALLBACK ChartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The Chart pointer is stored in the window's extra bytes only after creation, so earlier
  // messages go to the default procedure.
  auto* chart = reinterpret_cast<Chart*>(GetWindowLongPtrW(window, 0));
  if (!chart) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      chart->Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // The column count follows the plot width, so a resize rebuilds the bars.
    case WM_SIZE: chart->Rebuild(); return 0;
    case WM_LBUTTONDOWN: chart->MouseDown(GET_X_LPARAM(lParam)); return 0;
    case WM_MOUSEMOVE: chart->MouseMove(GET_X_LPARAM(lParam)); return 0;
    case WM_LBUTTONUP: chart->MouseUp(GET_X_LPARAM(lParam)); return 0;
    case WM_MOUSEWHEEL: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window, &at);
      chart->Wheel(at.x, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE;
    // lParam must point to a vector of HistogramBarShown, which is overwritten.
    case kBarsMessage: *reinterpret_cast<std::vector<HistogramBarShown>*>(lParam) = chart->Shown(); return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Dialog {
 public:
  // picks_ starts from the request's date conditions, and the conditions take the request's
  // language.
  Dialog(HWND owner, const HistogramRequest& request)
      : owner_(owner), request_(request), picks_(request.conditions.dates) {
    request_.conditions.langNum = request.langNum;
  }

  // Creates the popup with this as its create parameter, adds the controls, centres it, disables
  // the owner and runs the modal loop until done_. The walk starts only when the posted
  // kWalkMessage is handled inside that loop.
  void Run() {
    RegisterClasses();
    const int lang = request_.langNum;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    const std::wstring title = Wide(texts::kHistogramTitle.For(lang)) + L" - " + Wide(request_.sourceFolder);
    dialog_ = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kDialogClass, title.c_str(), style,
                              CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, owner_, nullptr, instance, this);
    if (!dialog_) return;
    font_ = MakeProgramFont(dialog_);
    SendMessageW(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    auto make = [&](const wchar_t* kind, const std::wstring& text, DWORD controlStyle, int id, DWORD exStyle = 0) {
      HWND control = CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | controlStyle, 0, 0, 10, 10,
                                     dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      return control;
    };
    // Each item's index equals its enum value, because the selections are cast straight back to
    // HistogramStep, DateKind and the measure; measure 0 means bytes.
    auto combo = [&](int id, const auto& items, int selected) {
      HWND box = make(L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, id);
      for (const auto& item : items) {
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item.For(lang)).c_str()));
      }
      SendMessageW(box, CB_SETCURSEL, selected, 0);
      return box;
    };
    // Made in tab order.
    stepBox_ = combo(kStepBox, texts::kHistogramSteps, 0);
    kindBox_ = combo(kKindBox, texts::kHistogramKinds, static_cast<int>(app::DateKind::kModified));
    measureBox_ = combo(kMeasureBox, texts::kHistogramMeasures, 0);
    resetButton_ = make(L"BUTTON", Wide(texts::kHistogramReset.For(lang)), WS_TABSTOP | BS_PUSHBUTTON, kResetButton);
    EnableWindow(resetButton_, FALSE);
    hint_ = make(L"STATIC", Wide(texts::kHistogramHint.For(lang)), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kHint);
    // The pointer is set before any layout or walk, so the chart's handlers act from then on.
    chart_.window = make(kChartClass, L"", 0, kHistogramChartId, WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(chart_.window, 0, reinterpret_cast<LONG_PTR>(&chart_));
    summary_ = make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kSummary);
    stopButton_ = make(L"BUTTON", Wide(texts::kHistogramStop.For(lang)), WS_TABSTOP | BS_PUSHBUTTON, kStopButton);
    EnableWindow(stopButton_, FALSE);
    closeButton_ = make(L"BUTTON", Wide(texts::kHistogramClose.For(lang)), WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL);
    // Reset is enabled only while the view is narrower than the buckets' span.
    chart_.zoomed = [this] { EnableWindow(resetButton_, chart_.Zoomed()); };
    // Clicks do nothing without a picked callback. picks_ decides from the kind, the buckets and
    // whether the walk is running, and may decline.
    chart_.clicked = [this](int index) {
      if (!request_.picked) return;
      const auto kind = static_cast<app::DateKind>(SendMessageW(kindBox_, CB_GETCURSEL, 0, 0));
      const std::optional<app::CalendarDay> day = picks_.Click(kind, chart_.Buckets(), index, walking_);
      if (!day) return;
      chart_.SetChosen(*day);
      request_.picked(kind, *day);
    };

    // 900 x 520 at 96 dpi, centred on the owner (its monitor when hidden).
    RECT area;
    if (owner_ && IsWindowVisible(owner_)) {
      GetWindowRect(owner_, &area);
    } else {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      GetMonitorInfoW(MonitorFromWindow(owner_ ? owner_ : dialog_, MONITOR_DEFAULTTONEAREST), &info);
      area = info.rcWork;
    }
    const int width = ScaleForWindow(dialog_, 900), height = ScaleForWindow(dialog_, 520);
    // The vertical position is clamped at 0 so the title bar cannot start above the top of the
    // screen.
    SetWindowPos(dialog_, nullptr, (area.left + area.right - width) / 2,
                 std::max(0L, (area.top + area.bottom - height) / 2), width, height, SWP_NOZORDER);
    DecorateWindow(dialog_);
    Show();
    // The owner is disabled only when it was enabled, so afterwards it is not enabled if something
    // else had disabled it.
    const bool disable = owner_ && IsWindowEnabled(owner_);
    if (disable) EnableWindow(owner_, FALSE);
    ShowWindow(dialog_, SW_SHOW);
    SetForegroundWindow(dialog_);
    SetFocus(closeButton_);
    PostMessageW(dialog_, kWalkMessage, 0, 0);
    RunModalLoop(dialog_, [this] { return done_; });
    // The owner is enabled again before the dialog is destroyed, so activation can go back to it.
    if (disable) EnableWindow(owner_, TRUE);
    if (owner_) SetActiveWindow(owner_);
    DestroyWindow(dialog_);
    DeleteObject(font_);
  }

 private:
  // Registers both classes once per process; if either registration fails, registered stays false
  // and the next call tries again. The chart copies the dialog class with its own procedure and no
  // background brush, since it paints everything itself.
  static void RegisterClasses() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW dialogClass{};
    dialogClass.cbSize = sizeof dialogClass;
    dialogClass.lpfnWndProc = DialogProc;
    dialogClass.hInstance = GetModuleHandleW(nullptr);
    dialogClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    dialogClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    dialogClass.lpszClassName = kDialogClass;
    dialogClass.cbWndExtra = sizeof(void*);
    WNDCLASSEXW chartClass = dialogClass;
    chartClass.lpfnWndProc = ChartProc;
    chartClass.hbrBackground = nullptr;
    chartClass.lpszClassName = kChartClass;
    registered = RegisterClassExW(&dialogClass) && RegisterClassExW(&chartClass);
  }

  static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The Dialog pointer arrives with WM_NCCREATE; messages before it, such as WM_GETMINMAXINFO,
    // take the default path.
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(window, 0,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, 0));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      // Run's WM_SETFONT stores the same font it created, and the chart's Paint reads it back
      // through WM_GETFONT.
      case WM_SETFONT: self->font_ = reinterpret_cast<HFONT>(wParam); return 0;
      case WM_GETFONT: return reinterpret_cast<LRESULT>(self->font_);
      case WM_SIZE: self->Layout(); return 0;
      case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{ScaleForWindow(window, 560), ScaleForWindow(window, 320)};
        return 0;
      }
      case kWalkMessage: self->Walk(); return 0;
      case WM_MOUSEWHEEL: {
        // The wheel goes to the focus: the chart takes it when it is under the pointer.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Wheel messages elsewhere in the dialog are swallowed.
        if (WindowFromPoint(at) == self->chart_.window) SendMessageW(self->chart_.window, message, wParam, lParam);
        return 0;
      }
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kStepBox:
          case kKindBox:
          case kMeasureBox:
            // Any selection change rebuilds the chart from the daily counts, which also resets its
            // zoom.
            if (HIWORD(wParam) == CBN_SELCHANGE) self->Show();
            return 0;
          case kResetButton: self->chart_.ResetZoom(); return 0;
          // The walk checks stop_ between entries.
          case kStopButton: self->stop_.Raise(); return 0;
          case IDOK:
          case IDCANCEL: self->Close(); return 0;
        }
        break;
      case WM_CLOSE: self->Close(); return 0;
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORDLG:
        if (const auto themed = ThemeControlColour(message, wParam, lParam)) return *themed;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // A top row holds the three combo boxes (200 tall so their lists can open) and Reset on the
  // right. The chart fills the middle, at least 40 scaled pixels high, with the hint under it. The
  // bottom row holds the summary, then Stop, then Close at the right.
  void Layout() {
    RECT client;
    GetClientRect(dialog_, &client);
    auto s = [this](int pixels) { return ScaleForWindow(dialog_, pixels); };
    const int margin = s(8), rowHeight = s(24), buttonWidth = s(90);
    int x = margin;
    for (HWND box : {stepBox_, kindBox_, measureBox_}) {
      MoveWindow(box, x, margin, s(130), s(200), TRUE);
      x += s(130) + s(6);
    }
    MoveWindow(resetButton_, client.right - margin - buttonWidth, margin, buttonWidth, rowHeight, TRUE);
    const int bottomRow = client.bottom - margin - rowHeight;
    const int hintTop = bottomRow - s(6) - s(18);
    const int chartTop = margin + rowHeight + s(6);
    MoveWindow(chart_.window, margin, chartTop, client.right - 2 * margin, std::max(s(40), hintTop - s(4) - chartTop),
               TRUE);
    MoveWindow(hint_, margin, hintTop, client.right - 2 * margin, s(18), TRUE);
    MoveWindow(closeButton_, client.right - margin - buttonWidth, bottomRow, buttonWidth, rowHeight, TRUE);
    MoveWindow(stopButton_, client.right - margin - 2 * buttonWidth - s(6), bottomRow, buttonWidth, rowHeight, TRUE);
    MoveWindow(summary_, margin, bottomRow + s(4), client.right - 3 * margin - 2 * buttonWidth - s(6), s(18), TRUE);
  }

  // Walks the source; the dialog stays responsive (its waiting messages
  // are let through every 30 ms), so it paints, answers Stop and can be
  // closed.
  void Walk() {
    // Runs once per dialog; it returns at once while already walking or after it has walked.
    if (walking_ || walked_) return;
    walked_ = walking_ = true;
    stop_.Clear();
    EnableWindow(stopButton_, TRUE);
    const int lang = request_.langNum;
    std::uint64_t entries = 0;
    DWORD pumped = GetTickCount();
    // Counts by day only. Show regroups these daily counts for the other steps, so changing steps
    // needs no new walk.
    byDay_ = app::BuildHistogram(
        request_.sourceFolder, request_.destinationFolder, request_.conditions, app::HistogramStep::kDay, stop_, [&] {
          ++entries;
          // The callback runs per entry but updates the count and pumps messages at most every 30
          // ms.
          if (GetTickCount() - pumped < 30) return;
          pumped = GetTickCount();
          SetWindowTextW(summary_,
                         Wide(app::Fill(texts::kHistogramCounting.For(lang), {std::to_string(entries)})).c_str());
          MSG message;
          while (!done_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message is posted again so the outer loop also ends, and the walk is stopped.
            if (message.message == WM_QUIT) {
              PostQuitMessage(static_cast<int>(message.wParam));
              stop_.Raise();
              break;
            }
            // IsDialogMessageW handles Tab and the default button during the walk.
            if (IsDialogMessageW(dialog_, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
          }
        });
    walking_ = false;
    EnableWindow(stopButton_, FALSE);
    platform::SpaceInfo space;
    // Free space is known only for a set destination whose read returns 0.
    if (!request_.destinationFolder.empty() && platform::ReadFreeSpace(request_.destinationFolder, space) == 0) {
      available_ = space.available;
    }
    // A Close during the walk only asked to stop; the dialog finishes here, once the walk has
    // returned.
    if (closeAfterWalk_) {
      done_ = true;
      return;
    }
    Show();
  }

  void Show() {
    const int lang = request_.langNum;
    const auto step = static_cast<app::HistogramStep>(SendMessageW(stepBox_, CB_GETCURSEL, 0, 0));
    const int kind = static_cast<int>(SendMessageW(kindBox_, CB_GETCURSEL, 0, 0));
    // Bucket lists are kept per date kind, indexed by the kind box's selection.
    const app::Histogram shown = app::Regroup(byDay_, step);
    const auto& buckets = shown.buckets[kind];
    mark_.reset();
    // The fit mark is the first day of the first bucket in order whose needFrom fits the free
    // space. Example: with 10 GB free and needFrom of 30, 18 and 9 GB, it marks the third bucket.
    if (available_) {
      for (const auto& bucket : buckets) {
        if (bucket.needFrom <= *available_) {
          mark_ = bucket.first;
          break;
        }
      }
    }
    chart_.SetBuckets(buckets, step, SendMessageW(measureBox_, CB_GETCURSEL, 0, 0) == 0, lang);
    chart_.SetMark(mark_);
    chart_.SetChosen(picks_.Chosen(static_cast<app::DateKind>(kind)));
    // walked_ is set when the walk begins, so this returns only before the first walk.
    if (!walked_) return;  // nothing counted yet
    std::string summary =
        app::Fill(texts::kHistogramSummary.For(lang),
                  {std::to_string(byDay_.files), Megabytes(byDay_.bytes), std::to_string(byDay_.unreadable)});
    if (available_) summary += "  " + app::Fill(texts::kHistogramFree.For(lang), {Megabytes(*available_)});
    if (byDay_.aborted) summary += "  " + std::string(texts::kHistogramStopped.For(lang));
    SetWindowTextW(summary_, Wide(summary).c_str());
  }

  void Close() {
    // Closing during the walk must not end the modal loop while Walk is still running on the
    // stack.
    if (walking_) {
      // The walk ends after its current entry; the dialog closes then.
      closeAfterWalk_ = true;
      stop_.Raise();
      return;
    }
    done_ = true;
    // WM_NULL wakes a loop waiting for messages so it sees done_.
    PostMessageW(dialog_, WM_NULL, 0, 0);  // the modal loop looks again
  }

  HWND owner_;
  HistogramRequest request_;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  HWND stepBox_ = nullptr, kindBox_ = nullptr, measureBox_ = nullptr, resetButton_ = nullptr, hint_ = nullptr,
       summary_ = nullptr, stopButton_ = nullptr, closeButton_ = nullptr;
  Chart chart_;
  app::Histogram byDay_;
  std::optional<std::uint64_t> available_;  // the destination's free bytes, when known
  std::optional<app::CalendarDay> mark_;
  app::HistogramPicks picks_;  // the cut-off of each date kind
  // walked_ blocks a second walk, walking_ marks one in progress, closeAfterWalk_ defers Close,
  // and done_ ends the modal loop and the walk's pumping.
  bool walked_ = false, walking_ = false, closeAfterWalk_ = false, done_ = false;
  engine::RunStop stop_;  // the dialog's own walk's: a run of the window beside it goes on
};

}  // namespace

// Blocks until the dialog closes. The Dialog lives on this stack, and its window is destroyed
// inside Run before it goes out of scope.
void ShowHistogramDialog(HWND owner, Win32Dialogs&, const HistogramRequest& request) {
  Dialog dialog(owner, request);
  dialog.Run();
}

// SendMessageW runs the chart's handler synchronously, so the vector is filled before it returns;
// a chart without its pointer yet leaves it empty.
std::vector<HistogramBarShown> HistogramBars(HWND chart) {
  std::vector<HistogramBarShown> bars;
  SendMessageW(chart, kBarsMessage, 0, reinterpret_cast<LPARAM>(&bars));
  return bars;
}

}  // namespace tamberlo::winwindow
