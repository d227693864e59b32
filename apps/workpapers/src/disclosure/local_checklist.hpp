#pragma once
// A firm's own disclosure checklist: a JSON file that, once installed,
// replaces the built-in requirements for every engagement.
//
//   {"schema": "ledvik.disclosureChecklist.v1",
//    "items": [{"id": "...", "section": "...", "paragraph": "...", "words": "...",
//               "kind": "Sme", "screener": "inventories"}, ...]}
//
//   LEDVIK_TRY(std::size_t count, validate_disclosure_checklist_file(bytes));  // the preview's and install's check
//   LEDVIK_TRY(std::vector<ChecklistRequirement> list, load_checklist_requirements(bytes));  // nothing: built in
//   LEDVIK_TRY(std::shared_ptr<const ChecklistInUse> in_use, checklist_in_use(bytes));  // with its hashes
//
// At most 1,500,000 bytes and 1 to 2,500 items; other keys are ignored at
// both levels; ids are kept as written and not checked for repeats. A
// repeated key is refused as invalid JSON, like any other document of the
// suite. Every refusal ends "Nothing was installed."; nothing here writes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disclosure/checklist_content.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers::disclosure {

inline constexpr std::string_view checklist_file_schema = "ledvik.disclosureChecklist.v1";
inline constexpr std::size_t max_checklist_file_bytes = 1'500'000;
inline constexpr std::size_t max_checklist_items = 2'500;

// The number of requirements in the file, or the refusal the user reads. The
// size is tested before any parse; "kind" and "screener" are not looked at
// beyond "kind" being a text with something in it.
[[nodiscard]] Result<std::size_t> validate_disclosure_checklist_file(std::string_view bytes);

// One item of a file that passed the check: its texts as written, its
// screener trimmed (none when absent, not a text or blank) and the
// applicability of its kind, or "A requirement uses an unknown kind (...)".
[[nodiscard]] Result<ChecklistRequirement> read_checklist_item(const json::Value& item);

// The checklist in use: the built-in requirements for none, otherwise the
// file's requirements in order, or the first refusal (no partial list).
[[nodiscard]] Result<std::vector<ChecklistRequirement>> load_checklist_requirements(
    const std::optional<std::string_view>& bytes);

// The checklist in use with what each command computes from it: every
// requirement's wording hash (empty where the digest could not run, which
// then matches no answer) and short citations and, for a local checklist,
// the SHA-256 of its bytes. The built-in one is made once per process; the last local one read
// is kept while the bytes handed in are the same bytes, so a command reads
// and hashes a large checklist once, not on every call. A refusal is
// load_checklist_requirements' (or the digest's) and is not kept. Handing in
// a view of a checklist's own `bytes` again finds it without comparing them.
struct ChecklistInUse {
  std::vector<ChecklistRequirement> requirements;
  std::vector<std::string> wording_hashes;  // one per requirement, in order
  std::string sha256;                       // empty for the built-in checklist
  std::string bytes;                        // the local file's bytes; empty for the built-in checklist
  // Each requirement's short citation (short_citation), in order: under any
  // edition but the 2025 one, and under the 2025 one.
  std::vector<std::string> citations;
  std::vector<std::string> citations_2025;
};

// The short citation of the checklist's requirement at `position` under the paper's edition.
[[nodiscard]] const std::string& shown_citation(const ChecklistInUse& checklist, std::size_t position,
                                                std::optional<SmeEdition> edition);

[[nodiscard]] Result<std::shared_ptr<const ChecklistInUse>> checklist_in_use(
    const std::optional<std::string_view>& bytes);

}  // namespace ledvik::workpapers::disclosure
