/*
 * Checks a firm's checklist file, turns it into requirements, and keeps the last one read ready
 * for use. Bytes are parsed as strict JSON, the schema and items are checked, and each item is
 * then read into a requirement. `checklist_in_use` adds wording hashes and short citations and
 * shares the result, so repeated views of the same file skip that work. Without a file, the
 * built-in list takes the same route from the hashing step on. The one changing piece of shared
 * state is the kept checklist, guarded by its mutex.
 */
#include "disclosure/local_checklist.hpp"

#include <array>
#include <mutex>
#include <utility>

#include "disclosure/citations.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::workpapers::disclosure {

namespace {

// The fuzz target traps on a refusal without the ending "Nothing was installed.", so a new message
// here needs it too.
constexpr std::string_view too_large = "That checklist is larger than the limit. Nothing was installed.";
constexpr std::string_view not_json = "That file is not valid JSON. Nothing was installed.";
constexpr std::string_view not_checklist = "That file is not a disclosure checklist. Nothing was installed.";
constexpr std::string_view no_requirements = "That file has no requirements. Nothing was installed.";
constexpr std::string_view bad_count =
    "That checklist has no requirements, or more than this paper will hold. Nothing was installed.";

// The order decides which key is named when an item lacks several.
constexpr std::array<std::string_view, 5> required_keys = {"id", "section", "paragraph", "words", "kind"};

bool blank(std::string_view text) { return text::trim_white_space(text).empty(); }

// The text under `key`, when the item is an object that holds one.
const std::string* text_member(const json::Value& item, std::string_view key) {
  // The pointer leads into `item` and lasts only as long as it does. A missing key and a value
  // that is not text both give null.
  const json::Value* value = item.find(key);
  return value ? value->as_text() : nullptr;
}

// The checks after the parse, shared by the check and the loader so that a
// loaded file is parsed only once. Gives the items on success.
Result<const json::Array*> check_checklist_value(const json::Value& value) {
  const json::Value* schema = value.find("schema");
  if (!schema || !schema->as_text() || *schema->as_text() != checklist_file_schema) {
    return fail(std::string(not_checklist));
  }
  const json::Value* items = value.find("items");
  if (!items || !items->as_array()) return fail(std::string(no_requirements));
  const json::Array& list = *items->as_array();
  // From here on the count is between 1 and `max_checklist_items`.
  if (list.empty() || list.size() > max_checklist_items) return fail(std::string(bad_count));
  for (const json::Value& item : list) {
    for (std::string_view key : required_keys) {
      // `kind` is only checked for being present and not blank. A file with an unknown kind
      // therefore passes the check and is refused later by the loader.
      const std::string* text = item.is_object() ? text_member(item, key) : nullptr;
      if (!text || blank(*text)) {
        return fail("A requirement is missing " + std::string(key) + ". Nothing was installed.");
      }
    }
  }
  // Points into `value`, so the caller must keep the parsed document alive while it uses the
  // items.
  return &list;
}

Result<json::Value> parse_checklist(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  // The reader's own error is replaced by one fixed message.
  if (!value) return fail(std::string(not_json));
  return value;
}

// The requirements with their wording hashes; whether every hash could be made.
std::pair<std::shared_ptr<ChecklistInUse>, bool> with_hashes(std::vector<ChecklistRequirement> requirements) {
  auto in_use = std::make_shared<ChecklistInUse>();
  in_use->requirements = std::move(requirements);
  // The hashes and both citation lists run parallel to the requirements: position i in each
  // belongs to requirement i.
  in_use->wording_hashes.reserve(in_use->requirements.size());
  in_use->citations.reserve(in_use->requirements.size());
  in_use->citations_2025.reserve(in_use->requirements.size());
  bool all = true;
  for (const ChecklistRequirement& requirement : in_use->requirements) {
    auto hash = wording_hash(requirement.paragraph, requirement.words);
    all = all && hash.has_value();
    // A failed hash still adds an empty entry, because skipping it would shift every later hash
    // onto the wrong requirement.
    in_use->wording_hashes.push_back(hash ? std::move(hash).value() : std::string());
    in_use->citations.push_back(short_citation(requirement.paragraph, SmeEdition::Edition2015));
    // Both editions are worked out now, so the list does not depend on a paper's edition. "IFRS
    // for SMEs, Section 13" is stored once with 2015 and once with 2025.
    in_use->citations_2025.push_back(short_citation(requirement.paragraph, SmeEdition::Edition2025));
  }
  return {std::move(in_use), all};
}

// The last local checklist read, by its exact bytes.
struct KeptChecklist {
  // Guards the pointer below, not the checklist it leads to, which is const and can be read
  // without the lock.
  std::mutex lock;
  std::shared_ptr<const ChecklistInUse> in_use;
};

KeptChecklist& kept_checklist() {
  // Created on first use, which C++ makes thread-safe for a local static.
  static KeptChecklist kept;
  return kept;
}

}  // namespace

Result<std::size_t> validate_disclosure_checklist_file(std::string_view bytes) {
  // Tested before the parse, so an oversized file costs no parsing.
  if (bytes.size() > max_checklist_file_bytes) return fail(std::string(too_large));
  LEDVIK_TRY(json::Value value, parse_checklist(bytes));
  LEDVIK_TRY(const json::Array* items, check_checklist_value(value));
  return items->size();
}

Result<ChecklistRequirement> read_checklist_item(const json::Value& item) {
  const json::Value* kind_value = item.find("kind");
  const std::string* kind_text = kind_value ? kind_value->as_text() : nullptr;
  if (!kind_text || blank(*kind_text)) return fail(std::string("A requirement is missing kind. Nothing was installed."));
  // `kind_value` cannot be null here, since text was found in it above.
  auto kind = requirement_kind_codec.read(*kind_value);
  if (!kind) return fail("A requirement uses an unknown kind (" + *kind_text + "). Nothing was installed.");
  ChecklistRequirement requirement;
  // Pairs each key with the member it fills. The text is stored as written, outer white space
  // included; only the screener below is trimmed.
  for (auto [key, member] : {std::pair{"id", &requirement.id}, std::pair{"section", &requirement.section},
                             std::pair{"paragraph", &requirement.paragraph}, std::pair{"words", &requirement.words}}) {
    const std::string* text = text_member(item, key);
    if (!text || blank(*text)) return fail("A requirement is missing " + std::string(key) + ". Nothing was installed.");
    *member = *text;
  }
  // Optional: a screener that is missing, not text or blank leaves the member unset and is no
  // error.
  if (const std::string* screener = text_member(item, "screener")) {
    const std::string_view trimmed = text::trim_white_space(*screener);
    if (!trimmed.empty()) requirement.screener = std::string(trimmed);
  }
  requirement.applicability = requirement_bases(*kind);
  return requirement;
}

Result<std::vector<ChecklistRequirement>> load_checklist_requirements(const std::optional<std::string_view>& bytes) {
  if (!bytes) return builtin_checklist_requirements();
  LEDVIK_TRY(json::Value value, parse_checklist(*bytes));
  if (bytes->size() > max_checklist_file_bytes) return fail(std::string(too_large));
  LEDVIK_TRY(const json::Array* items, check_checklist_value(value));
  std::vector<ChecklistRequirement> list;
  list.reserve(items->size());
  for (const json::Value& item : *items) {
    // The first item that cannot be read refuses the whole file, so no partial list is returned.
    // `items` points into `value`, which lives until the end of the function.
    LEDVIK_TRY(ChecklistRequirement requirement, read_checklist_item(item));
    list.push_back(std::move(requirement));
  }
  return list;
}

const std::string& shown_citation(const ChecklistInUse& checklist, std::size_t position,
                                  std::optional<SmeEdition> edition) {
  // No edition gives the 2015 form. `position` must be a valid index into the requirements, as it
  // is not checked here.
  return edition == SmeEdition::Edition2025 ? checklist.citations_2025[position] : checklist.citations[position];
}

Result<std::shared_ptr<const ChecklistInUse>> checklist_in_use(const std::optional<std::string_view>& bytes) {
  if (!bytes) {
    static const std::pair<std::shared_ptr<ChecklistInUse>, bool> builtin =
        with_hashes(builtin_checklist_requirements());
    // The shared copy is used only if every hash could be made. Otherwise each call builds a new
    // list, so a failure on the first call is not kept for good.
    if (builtin.second) return std::shared_ptr<const ChecklistInUse>(builtin.first);
    return std::shared_ptr<const ChecklistInUse>(with_hashes(builtin_checklist_requirements()).first);
  }
  KeptChecklist& kept = kept_checklist();
  {
    // Held only for the comparison and released before the parse, so a slow load does not block
    // other callers. Two threads may then load the same file at once; each gets a complete list
    // and the later one is kept.
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.in_use) {
      // A view of the kept checklist's own bytes is those bytes: they never change.
      const std::string_view held = kept.in_use->bytes;
      // Comparing address and length first avoids comparing the full contents when the caller
      // passes back the kept bytes.
      if ((bytes->data() == held.data() && bytes->size() == held.size()) || *bytes == held) return kept.in_use;
    }
  }
  LEDVIK_TRY(std::vector<ChecklistRequirement> requirements, load_checklist_requirements(bytes));
  LEDVIK_TRY(std::string sha256, core::source_sha256_hex(*bytes));
  auto [in_use, all_hashed] = with_hashes(std::move(requirements));
  in_use->sha256 = std::move(sha256);
  // An own copy, so the kept list does not depend on the caller's buffer and later calls can be
  // compared with it.
  in_use->bytes.assign(bytes->begin(), bytes->end());
  std::shared_ptr<const ChecklistInUse> made = std::move(in_use);
  // A list with a missing hash is still returned but not kept, so the next call tries again.
  // Replacing the kept list does not disturb callers that hold the old one, as they share its
  // ownership.
  if (all_hashed) {
    const std::lock_guard<std::mutex> hold(kept.lock);
    kept.in_use = made;
  }
  return made;
}

}  // namespace ledvik::workpapers::disclosure
