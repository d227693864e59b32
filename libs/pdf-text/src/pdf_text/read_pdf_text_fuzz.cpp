// Any bytes through the PDF text reader, in both orders: an answer or one of
// its two sentences, never a crash, a hang or a read past the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ledvik/pdf_text/pdf_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ledvik::pdf_text::TextOrder;
  for (TextOrder order : {TextOrder::reading, TextOrder::content}) {
    auto read = ledvik::pdf_text::read_pdf_text(std::span<const std::uint8_t>(data, size), order);
    if (read) (void)ledvik::pdf_text::pdf_text_value(*read);
  }
  return 0;
}
