/*
 * Serves the appended source paths to Qt views as a flat list. Append stores each path in the text
 * blocks and keeps track of the longest one, but views see new rows only when Flush announces the
 * span since the last announced count, so rowCount and data never reach past announced_. Marked
 * rows show grey with their own tool tip. LongestWidth caches one measured width keyed by entry
 * and font, and Clear empties everything inside a model reset.
 */
#include "window/processed_list.h"

#include <QColor>
#include <QFontMetrics>

#include "platform/codepage.h"

namespace tamberlo::window {

int ProcessedListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(announced_);
}

QVariant ProcessedListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= announced_) return {};
  const auto mark = marks_.find(static_cast<std::size_t>(index.row()));
  if (mark != marks_.end() && role == Qt::ForegroundRole) return QColor(Qt::gray);
  if (mark != marks_.end() && role == Qt::ToolTipRole) return mark->second;
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return QString::fromStdString(platform::DisplayText(At(static_cast<std::size_t>(index.row()))));
}

void ProcessedListModel::Append(std::string_view path) {
  // The size test is strictly greater, so the first of equally long paths stays the longest. The
  // empty check makes the first entry the longest even when its path is empty.
  if (items_.empty() || path.size() > longestLength_) {
    longest_ = items_.size();
    longestLength_ = path.size();
  }
  items_.emplace_back() = texts_.Add(path);
}

int ProcessedListModel::LongestWidth(const QFont& font) {
  if (items_.empty()) return 0;
  const QString key = font.key();
  if (measuredWidth_ < 0 || measured_ != longest_ || measuredFont_ != key) {
    measuredWidth_ = QFontMetrics(font).horizontalAdvance(QString::fromStdString(platform::DisplayText(At(longest_))));
    measured_ = longest_;
    measuredFont_ = key;
  }
  return measuredWidth_;
}

void ProcessedListModel::MarkLast(const QString& tip) {
  if (!items_.empty()) marks_[items_.size() - 1] = tip;
}

void ProcessedListModel::Flush() {
  if (announced_ == items_.size()) return;
  beginInsertRows(QModelIndex(), static_cast<int>(announced_), static_cast<int>(items_.size() - 1));
  announced_ = items_.size();
  endInsertRows();
}

void ProcessedListModel::Clear() {
  beginResetModel();
  items_.clear();
  texts_.Clear();
  marks_.clear();
  announced_ = 0;
  longest_ = 0;
  longestLength_ = 0;
  measuredWidth_ = -1;
  endResetModel();
}

}  // namespace tamberlo::window
