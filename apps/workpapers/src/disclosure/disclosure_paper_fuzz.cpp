// Fuzzes the disclosure checklist paper's reader: whatever the bytes, it
// gives a paper or a message; a paper it reads is written back as text that
// reads as the same paper and writes as the same text again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "disclosure/checklist_paper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = ledvik::workpapers::disclosure;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto paper = d::read_disclosure_paper_text(bytes);
  if (!paper) {
    if (paper.error().empty()) __builtin_trap();
    return 0;
  }
  auto text = d::disclosure_paper_text(*paper);
  if (!text) __builtin_trap();
  auto again = d::read_disclosure_paper_text(*text);
  if (!again || *again != *paper) __builtin_trap();
  auto text_again = d::disclosure_paper_text(*again);
  if (!text_again || *text_again != *text) __builtin_trap();
  return 0;
}
