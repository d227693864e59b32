/*
 * Finds the folder where a client's documents are kept and turns a proposed file name into one
 * plain name with a given extension. The two functions share no state. The folder comes from the
 * papers root and the launch client and year end, and is only named, not created. The file name is
 * pure text work: split into words, join with single spaces, drop the extension, cut to length,
 * then add the extension back.
 */
#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/core/text/unicode.hpp"

#include <algorithm>
#include <vector>

namespace ledvik::sample_planning {

Result<std::filesystem::path> client_documents_root(const std::optional<std::filesystem::path>& documents) {
  if (!documents) return fail(std::string(no_documents_folder_message));
  LEDVIK_TRY(auto root, papers::resolve_papers_root(*documents, {}));
  const auto client = core::launch_engagement_client();
  const auto year_end = core::launch_engagement_year_end();
  // Both values are needed to name an engagement. With only one of them the parent folder is
  // returned, but a pair that engagement_folder refuses is passed on as its error and does not
  // fall back.
  if (client && year_end) return papers::engagement_folder(root, *client, *year_end);
  return root / papers::engagements_folder_name;
}

namespace {

// Covers the control characters below 32 and from 127 to 159, and the punctuation that Windows
// forbids in file names.
bool unsafe_in_file_name(char32_t c) {
  constexpr std::u32string_view reserved = U"\"*/:<>?\\|";
  return c < 32 || (c >= 127 && c <= 159) || reserved.find(c) != std::u32string_view::npos;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string safe_file_name(std::string_view suggested, std::string_view fallback_stem, std::string_view extension) {
  // The words, each as its code points, unsafe characters splitting them.
  std::vector<std::u32string> words(1);
  for (std::size_t at = 0; at < suggested.size();) {
    const text::Decoded decoded = text::decode_utf8_at(suggested, at);
    // A decoded length of zero still moves on one byte, otherwise the loop would never end on such
    // input.
    at += decoded.length == 0 ? 1 : decoded.length;
    const char32_t c = decoded.code_point.value_or(U'\uFFFD');
    if (unsafe_in_file_name(c) || text::is_white_space(c)) {
      // A new word is opened only after a non-empty one, so ": " in "Client: 2025?" makes one gap.
      // A trailing separator leaves an empty last word, which the join skips.
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  std::string joined;
  for (const std::u32string& word : words) {
    if (word.empty()) continue;
    if (!joined.empty()) joined += ' ';
    for (char32_t c : word) text::append_utf8(joined, c);
  }
  const std::string lower_suffix = "." + std::string(extension);
  const std::string upper_suffix = "." + upper_ascii(extension);
  // Only the extension as given or in full capitals is dropped, and only once: "report.JSON"
  // becomes "report.json", while "report.Json" becomes "report.Json.json".
  if (joined.ends_with(lower_suffix)) {
    joined.resize(joined.size() - lower_suffix.size());
  } else if (joined.ends_with(upper_suffix)) {
    joined.resize(joined.size() - upper_suffix.size());
  }
  // Dropping the suffix can bare a space, as in "a .json", so the stem is trimmed again before it
  // is tested for being empty.
  std::string stem(text::trim_white_space(joined));
  if (stem.empty()) stem = std::string(fallback_stem);
  std::string cut;
  std::size_t characters = 0;
  // The limit is 150 code points, not bytes, and does not count the extension. Whole encoded
  // characters are copied, so the cut never splits one.
  for (std::size_t at = 0; at < stem.size() && characters < 150; ++characters) {
    const std::size_t length = std::max<std::size_t>(1, text::decode_utf8_at(stem, at).length);
    cut.append(stem, at, length);
    at += length;
  }
  return cut + "." + std::string(extension);
}

}  // namespace ledvik::sample_planning
