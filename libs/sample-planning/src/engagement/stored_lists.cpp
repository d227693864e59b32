#include "engagement/stored_lists.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/threads/in_blocks.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

constexpr std::string_view evidence_store_key = "evidenceStore";

// Every signed-source key and schema prefix holds "igned", every legacy key
// and version text "egacy". In JSON text a name or text shows them as they
// are unless it is written with escapes (a backslash and "u"), so text with
// no escape and no marker at any place where those bytes occur parses into
// values that are all free of markers.
constexpr std::string_view signed_core = "igned";
constexpr std::string_view legacy_core = "egacy";
constexpr std::array<std::string_view, 4> legacy_markers = {
    core::legacy_alignment_keys[0], core::legacy_alignment_keys[1], core::legacy_alignment_keys[2],
    core::legacy_alignment_version_text};
constexpr bool markers_hold(std::span<const std::string_view> markers, std::string_view core_bytes) {
  for (std::string_view marker : markers) {
    if (marker.find(core_bytes) == std::string_view::npos) return false;
  }
  return true;
}
static_assert(markers_hold(core::signed_source_keys, signed_core) &&
              markers_hold(core::signed_schema_prefixes, signed_core) && markers_hold(legacy_markers, legacy_core) &&
              import_version_legacy_alignment.find(core::legacy_alignment_version_text) != std::string_view::npos);

bool holds(std::string_view text, std::string_view bytes) {
  return ::memmem(text.data(), text.size(), bytes.data(), bytes.size()) != nullptr;
}

// Whether `bytes` begin anywhere in [from, to) of the text (they may run past `to`).
bool begins_within(std::string_view text, std::size_t from, std::size_t to, std::string_view bytes) {
  const std::size_t end = std::min(text.size(), to + bytes.size() - 1);
  if (end <= from) return false;
  return ::memmem(text.data() + from, end - from, bytes.data(), bytes.size()) != nullptr;
}

// Whether any of the markers stands in the text at one of the places in
// [from, to) where its core bytes begin (the marker itself may begin before
// `from` or run past `to`).
bool shows_marker(std::string_view text, std::size_t from, std::size_t to, std::string_view core_bytes,
                  std::initializer_list<std::span<const std::string_view>> lists) {
  const std::size_t end = std::min(text.size(), to + core_bytes.size() - 1);
  while (from < end) {
    const void* hit = ::memmem(text.data() + from, end - from, core_bytes.data(), core_bytes.size());
    if (hit == nullptr) return false;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    for (std::span<const std::string_view> markers : lists) {
      for (std::string_view marker : markers) {
        const std::size_t offset = marker.find(core_bytes);
        if (at >= offset && text.substr(at - offset).starts_with(marker)) return true;
      }
    }
    from = at + 1;
  }
  return false;
}

// Whether an escape, or a marker at its core bytes, begins in [from, to).
bool shows_escape_or_marker(std::string_view text, std::size_t from, std::size_t to) {
  return begins_within(text, from, to, "\\u") ||
         shows_marker(text, from, to, signed_core, {core::signed_source_keys, core::signed_schema_prefixes}) ||
         shows_marker(text, from, to, legacy_core, {legacy_markers});
}

// A stored document runs to hundreds of megabytes: above this its text is
// searched in quarters at once, each place belonging to the quarter it begins in.
constexpr std::size_t searched_whole_below = std::size_t{4} << 20;

// A name at the cursor (its opening quote) not met before in this object.
bool read_fresh_name(records::TextSource& in, std::set<std::string, std::less<>>& seen, std::string& name) {
  name.clear();
  if (!in.lexer.read_text(name)) return false;
  return seen.insert(name).second;
}

}  // namespace

bool text_free_of_markers(std::string_view text) {
  if (text.size() < searched_whole_below) return !shows_escape_or_marker(text, 0, text.size());
  std::atomic<bool> shown{false};
  core::run_in_quarters(text.size(), [&](std::size_t from, std::size_t to) {
    if (!shown.load(std::memory_order_relaxed) && shows_escape_or_marker(text, from, to)) shown.store(true);
  });
  return !shown.load();
}

std::optional<BesideStore> read_inert_beside_evidence_store(std::string_view text, const StoreEntryReader& read_entry) {
  // The marker search needs only the text: it runs while the text is read.
  bool free = false;
  std::optional<BesideStore> read;
  core::run_beside([&] { free = text_free_of_markers(text); },
                   [&] { read = read_beside_evidence_store(text, read_entry); });
  if (!free || !read || holds(read->store_text, "\"accepted\"") || holds(read->store_text, "\"acceptedImport\"")) {
    return std::nullopt;
  }
  return read;
}

std::optional<BesideStore> read_beside_evidence_store(std::string_view text, const StoreEntryReader& read_entry) {
  const records::detail::ReadingScope flavour(records::Reading::Text);
  records::TextSource in(text, records::TextReading{});
  BesideStore out;
  json::Object& members = out.document.data().emplace<json::Object>();
  if (!in.before_value() || in.lexer.peek() != '{' || !in.open_container()) return std::nullopt;
  bool empty = false;
  if (!in.first_element('}', empty)) return std::nullopt;
  std::set<std::string, std::less<>> names;
  std::string name;
  bool store_seen = false;
  for (bool more = !empty; more;) {
    if (!read_fresh_name(in, names, name)) return std::nullopt;
    const json::SourcePos key_end = in.lexer.here();
    if (!in.colon()) return std::nullopt;
    if (name != evidence_store_key) {
      json::Value value;
      if (!in.read_tree(value, name)) return std::nullopt;
      value.key_end = key_end;
      members.emplace(std::move(name), std::move(value));
    } else {
      store_seen = true;
      if (!in.before_value() || in.lexer.peek() != '{') return std::nullopt;
      const char* store_begin = in.lexer.cursor();
      if (!in.open_container()) return std::nullopt;
      bool no_entries = false;
      if (!in.first_element('}', no_entries)) return std::nullopt;
      std::set<std::string, std::less<>> fingerprints;
      std::string fingerprint;
      for (bool more_entries = !no_entries; more_entries;) {
        if (!read_fresh_name(in, fingerprints, fingerprint) || !in.colon() || !in.before_value()) return std::nullopt;
        if (!read_entry(StoreEntry{fingerprint, in, out.document})) return std::nullopt;
        if (!in.after_element('}', more_entries)) return std::nullopt;
      }
      out.store_text = std::string_view(store_begin, static_cast<std::size_t>(in.lexer.cursor() - store_begin));
    }
    if (!in.after_element('}', more)) return std::nullopt;
  }
  out.document.end = in.lexer.here();
  in.lexer.skip_white_space();
  if (!in.lexer.at_end() || !store_seen) return std::nullopt;
  return out;
}

}  // namespace ledvik::sample_planning::engagement
