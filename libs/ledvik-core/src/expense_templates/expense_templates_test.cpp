/*
 * Tests the built-in catalogue, the reading and checking of a template choice, the folding of
 * account codes, and the partition rule for grouped packets. The partition cases each start from a
 * fresh valid packet made by grouped_packet, change it through at, and compare the outcome with
 * the expected message. The small lookup helpers replace missing members with empty values, so
 * that a damaged fixture shows up as a failed expectation.
 */
#include "ledvik/core/expense_templates/expense_templates.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// Only for texts that are valid JSON, since the result is unwrapped without a check.
json::Value parsed(std::string_view text) { return json::read_strict_json_value(text).value(); }

// Members and elements of a fixture, a null or an empty list when missing.
const json::Value& get(const json::Value& value, std::string_view key) {
  // Static, so that the reference returned for a missing member stays valid. A found member is
  // returned by reference into the caller's value, which must outlive it.
  static const json::Value none;
  const json::Value* found = value.find(key);
  return found == nullptr ? none : *found;
}
const json::Array& elements(const json::Value& value) {
  static const json::Array none;
  const json::Array* array = value.as_array();
  return array == nullptr ? none : *array;
}
std::string text_of(const json::Value& value) {
  // A missing or non-text member reads as empty, so the catalogue test catches it: an empty
  // wording fails directly, and two missing ids collide in the set.
  const std::string* text = value.as_text();
  return text == nullptr ? std::string() : *text;
}

TEST(ExpenseTemplateCatalogue, IsTheDocumentedDataFile) {
  const std::string_view text = expense_template_catalogue_text();
  // Parsing here, not at a user's start-up, is what catches a damaged file.
  const auto catalogue = json::read_strict_json_value(text);
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error();
  // Looks at the first line break only. In text starting with "[", CR, LF, the LF is at 2 and the
  // CR LF pair at 1, and 1 + 1 = 2.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end with CR LF";
  EXPECT_EQ(text.substr(0, 8), "[\r\n  {\r\n");

  const json::Array& groups = elements(*catalogue);
  // An assertion rather than an expectation, because elements 0 and 15 are indexed below.
  ASSERT_EQ(groups.size(), 16u);
  std::size_t procedures = 0;
  // Declared outside the loop, so procedure ids must be unique across the whole catalogue, not
  // just within one group.
  std::set<std::string> ids;
  for (const json::Value& group : groups) {
    SCOPED_TRACE(text_of(get(group, "id")));
    EXPECT_EQ(get(group, "version"), json::Value(1u));
    const json::Array& list = elements(get(group, "procedures"));
    EXPECT_TRUE(list.size() == 2 || list.size() == 3);
    for (const json::Value& procedure : list) {
      ++procedures;
      EXPECT_TRUE(ids.insert(text_of(get(procedure, "id"))).second);
      EXPECT_EQ(procedure.as_object() == nullptr ? 0u : procedure.as_object()->size(), 9u);
      EXPECT_EQ(get(procedure, "contentStatus"), json::Value("proposed"));
      EXPECT_FALSE(text_of(get(procedure, "wording")).empty());
    }
  }
  // With two or three procedures in a group, 16 groups reach 42 when six have two and ten have
  // three: 12 + 30.
  EXPECT_EQ(procedures, 42u);
  EXPECT_EQ(text_of(get(elements(get(groups[0], "procedures"))[0], "wording")),
            "Agree donation amount, date and nature to supporting records; distinguish accounting "
            "recognition from deductibility.");
  EXPECT_EQ(get(groups[15], "id"), json::Value("related-party"));
}

TEST(ExpenseTemplateChoice, ReadsAndChecksTheChosenTemplate) {
  struct Case {
    const char* json;
    std::string read_error;  // empty when it reads
    bool supported;
  };
  // The columns count characters of the case text from 1. {"templateId": "legal"} is 23 characters
  // long, and the missing field is reported at its closing brace, column 23. The array form is
  // read by position, id first and then version, so ["legal"] is one element short.
  const std::vector<Case> cases = {
      {R"({"templateId": "custom", "templateVersion": 1})", "", true},
      {R"({"templateId": "legal", "templateVersion": 1})", "", true},
      {R"(["legal", 1])", "", true},
      {R"({"templateId": "legal", "templateVersion": 2})", "", false},
      {R"({"templateId": "general", "templateVersion": 2})", "", false},
      {R"({"templateId": "travel-2", "templateVersion": 1})", "", false},
      {R"(["legal"])", "invalid length 1, expected struct ExpenseTemplateChoice with 2 elements at line 1 column 9", false},
      {R"({"templateId": "legal", "templateVersion": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 45", false},
      {R"({"templateId": "legal"})", "missing field `templateVersion` at line 1 column 23", false},
      {R"({"templateId": "legal", "templateVersion": 1, "x": 0})",
       "unknown field `x`, expected `templateId` or `templateVersion` at line 1 column 49", false},
      {R"("legal")", R"(invalid type: string "legal", expected struct ExpenseTemplateChoice at line 1 column 7)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto choice = read_expense_template_choice(parsed(c.json));
    // A case that should not read ends here, so its supported flag has no effect.
    if (!c.read_error.empty()) {
      ASSERT_FALSE(choice.has_value());
      EXPECT_EQ(choice.error(), c.read_error);
      continue;
    }
    ASSERT_TRUE(choice.has_value()) << choice.error();
    // The first star unwraps the result and the second the optional inside it. The table has no
    // null case, so a choice is present; null is tried after the loop.
    const auto checked = check_expense_template_choice(**choice);
    if (c.supported) {
      EXPECT_TRUE(checked.has_value());
    } else {
      EXPECT_EQ(checked.error(), unsupported_template_message);
    }
  }
  EXPECT_FALSE(read_expense_template_choice(json::Value()).value().has_value());
}

TEST(ExpenseGroupIdentity, DropsUnknownMembersAndReadsNullAsNoTemplate) {
  // The unknown member "plan" is dropped here, whereas a template choice refuses an unknown member
  // such as "x".
  const auto group = group_identity_from_value(
      parsed(R"({"groupId": "g1", "name": "Legal", "accountCodes": ["6100"], "procedureTemplate": null, "plan": 3})"));
  ASSERT_TRUE(group.has_value()) << group.error();
  EXPECT_EQ(group->account_codes, std::vector<std::string>{"6100"});
  EXPECT_FALSE(group->procedure_template.has_value());
}

TEST(CanonicalAccountCodes, FoldsAndCollapsesInOrder) {
  // Plain trims outer spaces and lowers case, so " 6100 " joins "6100" and three codes remain.
  // Compact also drops the hyphen and the slash, so "61-00" joins them too and two remain.
  const std::vector<std::string> codes = {" 6100 ", "61-00", "6100", "A/1"};
  EXPECT_EQ(canonical_account_codes(codes, text::MatchFold::Plain),
            (std::set<std::string>{"61-00", "6100", "a/1"}));
  EXPECT_EQ(canonical_account_codes(codes, text::MatchFold::Compact), (std::set<std::string>{"6100", "a1"}));
}

// A grouped packet over two groups, each side with a reading reference of
// the given version (0 for none).
json::Value grouped_packet(int version) {
  const auto side = [&](const char* name) {
    json::Object workbook;
    // With version 0 the workbook stays empty, so the lookup of the reading reference finds
    // nothing.
    if (version != 0) {
      workbook.emplace("frozenTrialBalance",
                       json::Object{{"readingReference", json::Object{{"version", json::Value(version)}}}});
    }
    return json::Value(json::Object{{"side", name}, {"workbook", std::move(workbook)}});
  };
  const auto group = [&](const char* id, json::Array codes, json::Array sides) {
    // Built before the outer object, because the codes are copied here and moved away there.
    json::Object inner{{"schema", "ledvik.auditSample.v1"},
                       {"destination", "operating-expenses"},
                       {"accountCodes", codes},
                       {"sides", std::move(sides)}};
    return json::Value(json::Object{{"groupId", id},
                                    {"name", id},
                                    {"accountCodes", std::move(codes)},
                                    {"procedureTemplate", json::Object{{"templateId", "legal"}, {"templateVersion", 1}}},
                                    {"packet", std::move(inner)}});
  };
  // The top-level sides repeat the groups' sides in group order: Debits from "legal", then Debits
  // and Credits from "repairs". The codes of "repairs" run 6300, 6200 against the top level's
  // 6200, 6300, which is allowed.
  return json::Value(json::Object{
      {"schema", "ledvik.auditSample.v2-expense-groups"},
      {"destination", "operating-expenses"},
      {"accountCodes", json::Array{"6100", "6200", "6300"}},
      {"sides", json::Array{side("Debits"), side("Debits"), side("Credits")}},
      {"expenseGroups", json::Array{group("legal", {"6100"}, {side("Debits")}),
                                    group("repairs", {"6300", "6200"}, {side("Debits"), side("Credits")})}}});
}

json::Value& at(json::Value& v, std::initializer_list<std::string_view> path) {
  // Array steps are indexes written as text, so "1" is the second element. A value that is neither
  // array nor object leaves the pointer in place, so a path that runs past a leaf ends at the leaf
  // itself.
  json::Value* p = &v;
  for (std::string_view key : path) {
    if (json::Array* a = p->as_array()) {
      p = &a->at(std::stoul(std::string(key)));
    } else if (json::Object* o = p->as_object()) {
      p = &(*o)[std::string(key)];
    }
  }
  return *p;
}

TEST(ExpenseGroupsPacket, RequiresAnExactPartitionOfTheSelectedAccounts) {
  const std::string inconsistent(partition_inconsistent_message);
  struct Case {
    const char* name;
    int version;
    std::function<void(json::Value&)> change;
    std::string message;  // empty when accepted
  };
  const auto codes = [](std::initializer_list<const char*> list) {
    json::Array a;
    for (const char* c : list) a.emplace_back(c);
    return json::Value(std::move(a));
  };
  // The changes capture codes by reference, so the table must not outlive it. Cases that end in
  // the inconsistent message are built so that a chosen rule is the one that fails, since the
  // message does not name it.
  const std::vector<Case> cases = {
      {"as built, no reading references", 0, [](json::Value&) {}, ""},
      {"as built, version 3 readings", 3, [](json::Value&) {}, ""},
      {"group packet lists its codes in another order", 2,
       [&](json::Value& p) { at(p, {"expenseGroups", "1", "packet", "accountCodes"}) = codes({"6200", "6300"}); }, ""},
      {"hyphenated code folds together under version 2", 2,
       [&](json::Value& p) {
         // Under version 2, "61-00" folds to "6100", so four listed codes make a set of three.
         // Under version 3 the next case has four distinct codes, and the refusal comes from
         // "61-00" being left unclaimed.
         at(p, {"accountCodes"}) = codes({"6100", "6200", "6300", "61-00"});
       },
       inconsistent},
      {"hyphenated code stays apart under version 3 but no group claims it", 3,
       [&](json::Value& p) { at(p, {"accountCodes"}) = codes({"6100", "6200", "6300", "61-00"}); }, inconsistent},
      {"codes differing only by spaces", 3,
       [&](json::Value& p) { at(p, {"accountCodes"}) = codes({"6100", " 6100", "6200", "6300"}); }, inconsistent},
      {"a selected account no group lists", 0,
       [&](json::Value& p) { at(p, {"accountCodes"}) = codes({"6100", "6200", "6300", "6400"}); }, inconsistent},
      {"an account two groups list", 0,
       [&](json::Value& p) {
         // Both lists of the first group change together, so its own packet still matches and the
         // refusal comes when the second group claims 6200 again.
         at(p, {"expenseGroups", "0", "accountCodes"}) = codes({"6100", "6200"});
         at(p, {"expenseGroups", "0", "packet", "accountCodes"}) = codes({"6100", "6200"});
       },
       inconsistent},
      {"a group packet with an extra code", 0,
       [&](json::Value& p) { at(p, {"expenseGroups", "0", "packet", "accountCodes"}) = codes({"6100", "6200"}); },
       inconsistent},
      {"top-level sides in another order", 0,
       [&](json::Value& p) { std::swap(at(p, {"sides", "1"}), at(p, {"sides", "2"})); }, inconsistent},
      {"one side without a reading reference among version 3 sides", 3,
       [&](json::Value& p) {
         // This side now counts as not version 3 while the next one does, so no folding rule can
         // be agreed. That is settled before the top-level sides, which this change also leaves
         // different, are compared.
         at(p, {"expenseGroups", "0", "packet", "sides", "0", "workbook"}) = json::Value(json::Object{});
       },
       inconsistent},
      {"a repeated group id", 0, [&](json::Value& p) { at(p, {"expenseGroups", "1", "groupId"}) = "legal"; },
       inconsistent},
      {"another destination", 0, [&](json::Value& p) { at(p, {"destination"}) = "revenue"; }, inconsistent},
      {"an unsupported template", 0,
       [&](json::Value& p) { at(p, {"expenseGroups", "1", "procedureTemplate", "templateVersion"}) = 2; },
       std::string(unsupported_template_message)},
      {"groups under another schema", 0, [&](json::Value& p) { at(p, {"schema"}) = "ledvik.auditSample.v1"; },
       std::string(grouped_schema_required_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no change carries over into the next.
    json::Value packet = grouped_packet(c.version);
    c.change(packet);
    const auto result = check_expense_groups_packet(packet);
    if (c.message.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      // A successful result may still hold no groups, so the optional inside it is tested before
      // it is opened.
      ASSERT_TRUE(result->has_value());
      const std::vector<ExpenseGroupEntry>& groups = result->value();
      ASSERT_EQ(groups.size(), 2u);
      // Entries come back in packet order, so "repairs" is second.
      EXPECT_EQ(groups[1].identity.group_id, "repairs");
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
  // Destination and account codes are left out here, yet the packet passes with no groups, because
  // those members are checked only under the grouped schema.
  const auto plain = check_expense_groups_packet(parsed(R"({"schema": "ledvik.auditSample.v1", "sides": []})"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
