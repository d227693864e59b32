/*
 * Tells whether a name stays one entry inside its folder.
 */
#include "ledvik/program_kit/file_names/plain_name.hpp"

namespace ledvik::program_kit {

bool is_plain_file_name(std::string_view name) noexcept {
  // The length is given because the literal holds a NUL.
  constexpr std::string_view separators_and_nul("/\\\0", 3);
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(separators_and_nul) == std::string_view::npos;
}

}  // namespace ledvik::program_kit
