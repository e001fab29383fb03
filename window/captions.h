// The catalogue's texts as the window shows them.
#pragma once

#include <QString>

#include "app/texts.h"

namespace tamberlo::window {

inline QString Tr(const app::Text& text, int langNum) {
  const std::string_view t = text.For(langNum);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}
inline QString Tr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace tamberlo::window
