/*
 * Reads and checks the choice of a procedure template against a catalogue built into the program,
 * and checks grouped sample packets, whose expense groups must split the selected accounts
 * exactly. The packet check first uses the schema to tell whether there are groups at all, then
 * takes one folding rule from the reading versions of all sides, because no codes can be compared
 * before that is known. It then checks the groups in order, and last compares the gathered codes
 * and sides with the top level. The catalogue is parsed once, on first use, and shared from then
 * on.
 */
#include "ledvik/core/expense_templates/expense_templates.hpp"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::core {

namespace {

constexpr unsigned char catalogue_bytes[] = {
#include "expense_template_catalogue.inc"
};

constexpr std::string_view plain_sample_schema = "ledvik.auditSample.v1";
constexpr std::string_view operating_expenses = "operating-expenses";

// Structural faults in a grouped packet share this one message, so a caller cannot tell from it
// which rule was broken.
Failure<std::string> inconsistent() { return fail(std::string(partition_inconsistent_message)); }

// The texts of an array whose every element is a text; nothing otherwise.
std::optional<std::vector<std::string>> text_list(const json::Value* value) {
  // A missing member arrives as null and gives nothing, but an empty array gives an empty list, so
  // callers must rule that out themselves.
  const json::Array* array = value == nullptr ? nullptr : value->as_array();
  if (array == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (const json::Value& element : *array) {
    const std::string* t = element.as_text();
    if (t == nullptr) return std::nullopt;
    out.push_back(*t);
  }
  return out;
}

bool is_text(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->as_text() != nullptr && *value->as_text() == expected;
}

// The number may be held as unsigned or signed. The sign is tested before the cast because -1
// would otherwise become 18446744073709551615.
bool is_integer(const json::Value& value, std::uint64_t expected) {
  if (const auto* u = value.as_unsigned()) return *u == expected;
  if (const auto* i = value.as_signed()) return *i >= 0 && static_cast<std::uint64_t>(*i) == expected;
  return false;
}

const json::Value* find_path(const json::Value& from, std::initializer_list<std::string_view> keys) {
  const json::Value* at = &from;
  for (const std::string_view key : keys) {
    at = at->find(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

// Whether every side was reconciled to a version 3 reading: nothing when a
// group, its sides or a reading reference is malformed, or when the sides
// disagree.
std::optional<bool> agreed_reading_version_3(const json::Array& groups) {
  // Stays unset until the first side is read, so an empty list of groups also gives nothing.
  std::optional<bool> agreed;
  for (const json::Value& group : groups) {
    const json::Value* sides_value = find_path(group, {"packet", "sides"});
    const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
    if (sides == nullptr || sides->empty()) return std::nullopt;
    for (const json::Value& side : *sides) {
      const json::Value* reference = find_path(side, {"workbook", "frozenTrialBalance", "readingReference"});
      // A missing or null reference counts the same as version 2: sides with none and 2 agree on
      // false, while none and 3 disagree. A version other than 2 or 3 gives nothing instead of
      // falling back to a folding rule.
      bool version_3 = false;
      if (reference != nullptr && !reference->is_null()) {
        const json::Value* version = reference->find("version");
        if (version == nullptr || !(is_integer(*version, 2) || is_integer(*version, 3))) {
          return std::nullopt;
        }
        version_3 = is_integer(*version, 3);
      }
      if (agreed && *agreed != version_3) return std::nullopt;
      agreed = version_3;
    }
  }
  return agreed;
}

}  // namespace

Result<ExpenseTemplateChoice> ExpenseTemplateChoiceCodec::read(const json::Value& v) const {
  return records::read_record<ExpenseTemplateChoice>(v);
}

json::Value ExpenseTemplateChoiceCodec::to_value(const ExpenseTemplateChoice& choice) const {
  return records::record_to_value(choice);
}

std::string_view expense_template_catalogue_text() noexcept {
  // The length comes from the array itself, so the text needs no terminating zero. The view points
  // at static data and stays valid for the whole run.
  return {reinterpret_cast<const char*>(catalogue_bytes), sizeof catalogue_bytes};
}

const json::Value& expense_template_catalogue() {
  // The static local is initialised once, even when several threads make the first call together.
  // A parse failure ends the process, since it can come only from the built-in bytes and not from
  // a caller's input.
  static const json::Value catalogue = [] {
    auto parsed = json::read_strict_json_value(expense_template_catalogue_text());
    if (!parsed) {
      std::fputs("the built-in expense template catalogue is valid JSON\n", stderr);
      std::abort();
    }
    return std::move(parsed).value();
  }();
  return catalogue;
}

// Whole group entries are passed in, packet member included, so members outside the identity must
// not make the read fail.
Result<GroupIdentity> group_identity_from_value(const json::Value& value) {
  return records::read_record<GroupIdentity>(value);
}

// Null is a successful read with no choice inside. Reading does not say that the template exists;
// check_expense_template_choice decides that.
Result<std::optional<ExpenseTemplateChoice>> read_expense_template_choice(const json::Value& value) {
  if (value.is_null()) return std::optional<ExpenseTemplateChoice>();
  LEDVIK_TRY(ExpenseTemplateChoice choice, expense_template_choice_codec.read(value));
  return std::optional<ExpenseTemplateChoice>(std::move(choice));
}

Result<void> check_expense_template_choice(const ExpenseTemplateChoice& choice) {
  const json::Value& catalogue = expense_template_catalogue();
  // These two ids pass at version 1 without a catalogue lookup. For the rest, id and version must
  // match in the same entry: "legal" at 1 passes, "legal" at 2 does not.
  if ((choice.template_id == "general" || choice.template_id == "custom") &&
      choice.template_version == 1) {
    return ok();
  }
  if (const json::Array* groups = catalogue.as_array()) {
    for (const json::Value& group : *groups) {
      const json::Value* version = group.find("version");
      if (is_text(group.find("id"), choice.template_id) && version != nullptr &&
          is_integer(*version, choice.template_version)) {
        return ok();
      }
    }
  }
  return fail(std::string(unsupported_template_message));
}

Result<std::optional<std::vector<ExpenseGroupEntry>>> check_expense_groups_packet(
    const json::Value& packet) {
  using Groups = std::optional<std::vector<ExpenseGroupEntry>>;
  // A packet under another schema succeeds with no groups and none of its other members is
  // checked, unless it carries expenseGroups, which is refused rather than ignored.
  if (!is_text(packet.find("schema"), grouped_sample_schema)) {
    if (packet.find("expenseGroups") != nullptr) {
      return fail(std::string(grouped_schema_required_message));
    }
    return Groups();
  }

  const auto top_codes = text_list(packet.find("accountCodes"));
  const json::Value* groups_value = packet.find("expenseGroups");
  const json::Array* groups_array = groups_value == nullptr ? nullptr : groups_value->as_array();
  if (!is_text(packet.find("destination"), operating_expenses) || !top_codes ||
      groups_array == nullptr || groups_array->empty()) {
    return inconsistent();
  }
  const json::Array& groups = *groups_array;

  const std::optional<bool> version_3 = agreed_reading_version_3(groups);
  if (!version_3) return inconsistent();
  // Plain keeps "61-00" and "6100" apart, while Compact makes both "6100". The same rule must
  // serve every comparison below, or equal codes would fail to match.
  const text::MatchFold fold = *version_3 ? text::MatchFold::Plain : text::MatchFold::Compact;

  const std::set<std::string> selected = canonical_account_codes(*top_codes, fold);
  // A smaller set means that two listed codes fold to one: "6100" and " 6100" are two entries but
  // one account.
  if (top_codes->empty() || selected.size() != top_codes->size() || selected.contains("")) {
    return inconsistent();
  }

  // Folded codes taken by the groups so far. A code enters only if it is selected and not yet
  // taken, so this stays a subset of the selection, and the final comparison can fail only for an
  // account that no group lists.
  std::set<std::string> claimed;
  std::set<std::string> group_ids;
  json::Array collected_sides;
  std::vector<ExpenseGroupEntry> result;
  for (const json::Value& entry : groups) {
    auto identity = group_identity_from_value(entry);
    if (!identity) return inconsistent();
    if (text::is_blank(identity->group_id) || text::is_blank(identity->name) ||
        !group_ids.insert(identity->group_id).second || identity->account_codes.empty()) {
      return inconsistent();
    }
    if (identity->procedure_template) {
      // Fails with the template's own message instead of the partition one, provided nothing
      // earlier in the packet was already inconsistent.
      LEDVIK_TRY_VOID(check_expense_template_choice(*identity->procedure_template));
    }
    for (const std::string& code : identity->account_codes) {
      std::string folded = text::fold_match_text(code, fold);
      if (!selected.contains(folded) || !claimed.insert(std::move(folded)).second) return inconsistent();
    }

    const json::Value* inner = entry.find("packet");
    if (inner == nullptr) return inconsistent();
    const auto inner_codes = text_list(inner->find("accountCodes"));
    const json::Value* inner_sides_value = inner->find("sides");
    const json::Array* inner_sides =
        inner_sides_value == nullptr ? nullptr : inner_sides_value->as_array();
    // The group's packet must be a plain sample, so groups cannot nest.
    if (!is_text(inner->find("schema"), plain_sample_schema) ||
        !is_text(inner->find("destination"), operating_expenses) ||
        inner->find("expenseGroups") != nullptr || !inner_codes || inner_sides == nullptr ||
        inner_sides->empty()) {
      return inconsistent();
    }
    // Comparing sets lets the inner list use another order. The size test refuses repeats in it;
    // repeats in the group's own list were already refused while claiming.
    const std::set<std::string> inner_folded = canonical_account_codes(*inner_codes, fold);
    if (inner_folded.size() != inner_codes->size() ||
        inner_folded != canonical_account_codes(identity->account_codes, fold)) {
      return inconsistent();
    }
    for (const json::Value& side : *inner_sides) collected_sides.push_back(side);
    result.push_back(ExpenseGroupEntry{std::move(identity).value(), entry});
  }
  if (claimed != selected) return inconsistent();

  const json::Value* top_sides_value = packet.find("sides");
  const json::Array* top_sides = top_sides_value == nullptr ? nullptr : top_sides_value->as_array();
  // Equal sizes are settled first, so the index below stays within both arrays. Order counts: the
  // top level must list the sides group by group.
  if (top_sides == nullptr || top_sides->size() != collected_sides.size()) return inconsistent();
  for (std::size_t i = 0; i < collected_sides.size(); ++i) {
    if (!records::same_json((*top_sides)[i], collected_sides[i])) return inconsistent();
  }
  return Groups(std::move(result));
}

}  // namespace ledvik::core
