#pragma once
// What a disclosure checklist is made of, and the checklist the program
// carries built in: 251 requirements in checklist order and the 32 screener
// topics whose yes-or-no answers switch whole topics on or off.
//
//   std::vector<ChecklistRequirement> list = builtin_checklist_requirements();  // a copy of its own
//   for (const ScreenerTopic& topic : screener_topics()) ask(topic.question);
//
// A requirement's applicability comes from its kind (requirement_bases); a
// firm's own checklist file replaces the requirements, never the topics.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gl_analyser/record_enumerations/requirement_kinds.hpp"
#include "ledvik/core/result.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers::disclosure {

// One requirement of a checklist. The paper keys its answers, notes and
// findings by `id`; `paragraph` and `words` together fix the wording hash an
// answer records.
struct ChecklistRequirement {
  std::string id;
  std::string section;    // the topic heading it is shown under
  std::string paragraph;  // the citation of the statute or standard
  std::string words;      // what the statements do
  std::optional<std::string> screener;         // none: no screener answer needed
  std::optional<Applicability> applicability;  // none: every paper
  friend bool operator==(const ChecklistRequirement&, const ChecklistRequirement&) = default;
};

// One screener question. `label` is the section it switches, as stored
// (before the framework's relabelling of headings).
struct ScreenerTopic {
  std::string_view id;
  std::string_view question;
  std::string_view label;
};

// One built-in requirement as the program stores it; `screener` is empty for none.
struct BuiltinChecklistRow {
  std::string_view id;
  std::string_view section;
  std::string_view paragraph;
  std::string_view words;
  std::string_view screener;
  RequirementKind kind;
};

// The built-in rows, in checklist order.
[[nodiscard]] std::span<const BuiltinChecklistRow> builtin_checklist_rows() noexcept;

// The built-in requirements as a new list the caller owns. The records are
// made once per process (safely when two threads ask first at once); each
// request copies them, so changing one list leaves every other intact.
[[nodiscard]] std::vector<ChecklistRequirement> builtin_checklist_requirements();

// The hash an answer records of the wording it answered: the lower-case
// hexadecimal SHA-256 of the paragraph, one line feed and the words, both as
// the checklist holds them. Fails only when the digest cannot run.
[[nodiscard]] Result<std::string> wording_hash(std::string_view paragraph, std::string_view words);

// The 32 topics, in the order the screen asks them.
[[nodiscard]] std::span<const ScreenerTopic> screener_topics() noexcept;

// The topic with this id, or none.
[[nodiscard]] const ScreenerTopic* find_screener_topic(std::string_view id) noexcept;

}  // namespace ledvik::workpapers::disclosure
