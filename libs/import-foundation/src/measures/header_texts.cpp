#include "ledvik/import/measures/header_texts.hpp"

#include "measures/text_rules.hpp"

namespace ledvik::import {

std::vector<std::string> normalise_header_texts(const std::vector<ObservedCell>& cells,
                                                const SelectedEvidence& evidence) {
  std::vector<std::string> lines;
  for (const auto& cell : cells) {
    if (cell.row > evidence.header_row) continue;
    std::string line;
    std::string word;
    const auto end_word = [&] {
      if (word.empty()) return;
      if (!line.empty()) line.push_back(' ');
      line += text::full_lower(word);
      word.clear();
    };
    for (const auto& cp : text::code_points(cell.text)) {
      if (text::is_white_space(cp.value) || cp.value == U'\uFEFF') {
        end_word();
      } else {
        word.append(cell.text, cp.offset, cp.length);
      }
    }
    end_word();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace ledvik::import
