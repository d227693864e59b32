#pragma once
// Operating Expenses by group: the built-in procedure template catalogue, the
// template a group names, and the check of a grouped sample packet.
//
// The catalogue is one JSON data file compiled into the library: 16 group
// templates (`id`, `version`, `label`, `procedures`), each procedure with its
// `id`, `number`, `source`, `destination`, `answerMode`, `defaultApplicable`,
// `completeness`, `contentStatus` and `wording`.
//
//   LEDVIK_TRY(auto choice, read_expense_template_choice(value));   // null -> none
//   if (choice) LEDVIK_TRY_VOID(check_expense_template_choice(*choice));
//
//   LEDVIK_TRY(auto groups, check_expense_groups_packet(packet));
//   if (!groups) ...  // not a grouped packet
//
// A grouped packet ("ledvik.auditSample.v2-expense-groups") holds the
// selected expense accounts, every group with its own plain packet, and all
// the groups' sides again at the top; the check proves that the groups
// partition the accounts exactly and that the sides agree. Account codes are
// compared folded (plain when the sides were reconciled to version 3 readings,
// compact otherwise). Its refusals are deliberately one sentence.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

inline constexpr std::string_view grouped_sample_schema = "ledvik.auditSample.v2-expense-groups";
inline constexpr std::string_view unsupported_template_message =
    "Choose a supported expense procedure template and version.";
inline constexpr std::string_view grouped_schema_required_message =
    "Expense groups require the grouped sample schema.";
inline constexpr std::string_view partition_inconsistent_message =
    "The complete Operating Expenses group partition is missing or inconsistent.";

// ---- Records ----------------------------------------------------------------

struct ExpenseTemplateChoice {
  std::string template_id;  // a catalogue group id, "general" or "custom"
  std::uint32_t template_version = 0;
  friend bool operator==(const ExpenseTemplateChoice&, const ExpenseTemplateChoice&) = default;
};

struct GroupIdentity {
  std::string group_id;
  std::string name;
  std::vector<std::string> account_codes;
  std::optional<ExpenseTemplateChoice> procedure_template;
  friend bool operator==(const GroupIdentity&, const GroupIdentity&) = default;
};

// A group of a grouped packet: what was read, and the entry as it stands.
struct ExpenseGroupEntry {
  GroupIdentity identity;
  json::Value value;
};

// A template choice as an object {templateId, templateVersion} or as the
// two-element array of those values.
struct ExpenseTemplateChoiceCodec {
  using type = ExpenseTemplateChoice;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct ExpenseTemplateChoice"; }
  [[nodiscard]] Result<ExpenseTemplateChoice> read(const json::Value& v) const;
  // Into any writer of the record toolkit (indented text, or compact text into
  // a buffer, a counter or a digest).
  template <class Out>
  void write(Out& out, const ExpenseTemplateChoice& choice) const {
    records::write_record(out, choice);
  }
  [[nodiscard]] json::Value to_value(const ExpenseTemplateChoice& choice) const;
};
inline constexpr ExpenseTemplateChoiceCodec expense_template_choice_codec{};

constexpr auto record_schema(records::For<ExpenseTemplateChoice>) {
  using C = ExpenseTemplateChoice;
  return records::positional_schema<C>("struct ExpenseTemplateChoice", records::Unknown::Refuse,
                            records::required("templateId", &C::template_id, records::text),
                            records::required("templateVersion", &C::template_version, records::u32));
}

constexpr auto record_schema(records::For<GroupIdentity>) {
  using G = GroupIdentity;
  return records::schema<G>(
      "struct GroupIdentity", records::Unknown::Ignore,
      records::required("groupId", &G::group_id, records::text),
      records::required("name", &G::name, records::text),
      records::required("accountCodes", &G::account_codes, records::list(records::text)),
      records::optional("procedureTemplate", &G::procedure_template, expense_template_choice_codec,
                        records::Absent::Omit));
}

// ---- The catalogue ------------------------------------------------------------

// The catalogue's JSON text exactly as compiled in (two-space indentation,
// CR LF line ends).
[[nodiscard]] std::string_view expense_template_catalogue_text() noexcept;

// The catalogue as a JSON value. The text is part of the program: if it ever
// failed to parse, that is a defect of the build and the program stops.
[[nodiscard]] const json::Value& expense_template_catalogue();

// ---- Reading and checks -------------------------------------------------------

[[nodiscard]] Result<GroupIdentity> group_identity_from_value(const json::Value& value);

// None for null, a choice for an object or a two-element array, else the
// reader's error.
[[nodiscard]] Result<std::optional<ExpenseTemplateChoice>> read_expense_template_choice(
    const json::Value& value);

// "general" and "custom" at version 1, or a catalogue group at its version.
[[nodiscard]] Result<void> check_expense_template_choice(const ExpenseTemplateChoice& choice);

// Nothing for a packet that is not grouped, the groups in packet order for a
// consistent grouped packet, or the refusal.
[[nodiscard]] Result<std::optional<std::vector<ExpenseGroupEntry>>> check_expense_groups_packet(
    const json::Value& packet);

}  // namespace ledvik::core
