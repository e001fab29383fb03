// The processed list's items: one source path (raw bytes) per selected
// file. Appends are cheap: rows are announced to views in batches, when the
// window lets waiting work run, so hundreds of thousands of entries cost
// little more than their text.
#pragma once

#include <QAbstractListModel>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QString>

#include "app/chunked_list.h"
#include "app/text_blocks.h"

namespace tamberlo::window {

class ProcessedListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Appends an entry; views learn of it at the next Flush().
  void Append(std::string_view path);
  // Marks the last entry as already there (not written): shown grey, with
  // |tip| as its tool tip; its text stays the path.
  void MarkLast(const QString& tip);
  // Tells views about the entries appended since the last flush.
  void Flush();
  void Clear();
  // Entries held, announced or not.
  std::size_t Count() const { return items_.size(); }
  std::string At(std::size_t i) const { return texts_.Text(items_[i]); }
  // The entry with the most bytes (the first of them); 0 when empty.
  std::size_t Longest() const { return longest_; }
  // How wide that entry's text is in |font|, in pixels (0 when empty). Its
  // text is measured once per longest entry and font, not at each refresh
  // of a long run.
  int LongestWidth(const QFont& font);

 private:
  app::TextBlocks texts_;
  app::ChunkedList<app::TextBlocks::Ref> items_;
  std::size_t announced_ = 0;
  std::size_t longest_ = 0;
  std::size_t longestLength_ = 0;  // its bytes
  // The last measure of the longest entry: which entry, in which font.
  std::size_t measured_ = 0;
  QString measuredFont_;
  int measuredWidth_ = -1;  // -1: none
  std::unordered_map<std::size_t, QString> marks_;
};

}  // namespace tamberlo::window
