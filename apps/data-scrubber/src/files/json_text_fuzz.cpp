// Checks arbitrary bytes with the JSON validity rule that decides what is
// kept as a backup and what is recovered. Nothing may crash; a text found
// valid stays valid with white space around it and invalid with a stray
// character after it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/scrubber_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ledvik::data_scrubber::is_valid_json_text(text)) return 0;
  const std::string spaced = " \n" + std::string(text) + "\t ";
  if (!ledvik::data_scrubber::is_valid_json_text(spaced)) std::abort();
  if (ledvik::data_scrubber::is_valid_json_text(std::string(text) + " x")) std::abort();
  return 0;
}
