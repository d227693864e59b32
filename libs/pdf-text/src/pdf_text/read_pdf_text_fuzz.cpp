// Any bytes through the PDF text reader: an answer or one of its two
// sentences, never a crash, a hang or a read past the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ledvik/pdf_text/pdf_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = ledvik::pdf_text::read_pdf_text(std::span<const std::uint8_t>(data, size));
  if (read) (void)ledvik::pdf_text::pdf_text_value(*read);
  return 0;
}
