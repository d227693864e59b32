/*
 * Builds the built-in checklist from row and topic tables compiled in through include files. Rows
 * and topics are handed out as views into static storage, while requirements are turned into
 * owning records once and then copied for the caller. The wording hash depends only on its two
 * arguments.
 */
#include "disclosure/checklist_content.hpp"

#include <array>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::workpapers::disclosure {

namespace {

constexpr BuiltinChecklistRow builtin_rows[] = {
#include "disclosure/builtin_checklist_rows.inc"
};

constexpr ScreenerTopic topics[] = {
#include "disclosure/screener_topics.inc"
};

std::vector<ChecklistRequirement> make_builtin_requirements() {
  std::vector<ChecklistRequirement> list;
  list.reserve(std::size(builtin_rows));
  for (const BuiltinChecklistRow& row : builtin_rows) {
    ChecklistRequirement requirement;
    requirement.id = std::string(row.id);
    requirement.section = std::string(row.section);
    requirement.paragraph = std::string(row.paragraph);
    requirement.words = std::string(row.words);
    // An empty screener becomes no value, so callers can test the optional itself.
    if (!row.screener.empty()) requirement.screener = std::string(row.screener);
    requirement.applicability = requirement_bases(row.kind);
    list.push_back(std::move(requirement));
  }
  return list;
}

}  // namespace

std::span<const BuiltinChecklistRow> builtin_checklist_rows() noexcept { return builtin_rows; }

std::vector<ChecklistRequirement> builtin_checklist_requirements() {
  // A function-local static is initialised once, and safely under threads.
  static const std::vector<ChecklistRequirement> made = make_builtin_requirements();
  return made;
}

std::span<const ScreenerTopic> screener_topics() noexcept { return topics; }

// Ids are compared exactly, so case matters; the returned pointer refers to the static table and
// never dangles.
const ScreenerTopic* find_screener_topic(std::string_view id) noexcept {
  for (const ScreenerTopic& topic : topics) {
    if (topic.id == id) return &topic;
  }
  return nullptr;
}

Result<std::string> wording_hash(std::string_view paragraph, std::string_view words) {
  std::string text;
  text.reserve(paragraph.size() + 1 + words.size());
  // The line feed marks the boundary: without it "ab" with "c" would hash like "a" with "bc".
  text.append(paragraph).append(1, '\n').append(words);
  return core::source_sha256_hex(text);
}

}  // namespace ledvik::workpapers::disclosure
