/*
 * Pins the built-in checklist and its screener topics: their counts and order, the rules linking a
 * row's id to its other columns, the exact wording of chosen rows, and how many requirements fit a
 * given reporting basis. The tests read the raw rows where the kind matters and the converted
 * requirements elsewhere, and one test checks that the two lists agree index by index. Nothing is
 * shared between tests except the program's static tables, which the copying test shows cannot be
 * changed through a returned list.
 */
#include "disclosure/checklist_content.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>


namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

// An unknown id records a failure and yields the first requirement, so the calling test can go on
// with a valid reference. The list must not be empty, and the reference lives only as long as the
// caller's list.
const ChecklistRequirement& find(const std::vector<ChecklistRequirement>& list, std::string_view id) {
  for (const ChecklistRequirement& r : list) {
    if (r.id == id) return r;
  }
  ADD_FAILURE() << "no requirement " << id;
  return list.front();
}

std::string wording_hash_of(const ChecklistRequirement& r) {
  return wording_hash(r.paragraph, r.words).value();
}

TEST(BuiltinChecklist, HoldsTheRequirementsInOrderWithDistinctIds) {
  const auto list = builtin_checklist_requirements();
  // This must stop the test on a wrong size, because front() and back() below are undefined on an
  // empty list.
  ASSERT_EQ(list.size(), 251u);
  EXPECT_EQ(list.front().id, "act-fair");
  EXPECT_EQ(list.back().id, "ifrs19-parent");
  std::set<std::string> ids;
  for (const ChecklistRequirement& r : list) {
    ids.insert(r.id);
    // The bounds are inclusive and count bytes, not characters.
    EXPECT_GE(r.words.size(), 46u) << r.id;
    EXPECT_LE(r.words.size(), 406u) << r.id;
    EXPECT_FALSE(r.section.empty() || r.paragraph.empty()) << r.id;
  }
  // The set drops repeats, so a size of 251 again means that no two requirements share an id.
  EXPECT_EQ(ids.size(), 251u);
}

TEST(BuiltinChecklist, CountsEachKindAndTakesItsApplicabilityFromIt) {
  std::map<RequirementKind, int> counts;
  const auto rows = builtin_checklist_rows();
  const auto list = builtin_checklist_requirements();
  // The loop below indexes both lists with one counter, so a difference in length has to end the
  // test here.
  ASSERT_EQ(rows.size(), list.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ++counts[rows[i].kind];
    EXPECT_EQ(list[i].applicability, requirement_bases(rows[i].kind)) << rows[i].id;
  }
  // The counts add up to the whole checklist: 15 + 135 + 3 + 8 + 69 + 15 + 6 = 251. A new row
  // needs its kind's count raised here as well as the total elsewhere.
  const std::map<RequirementKind, int> expected = {
      {RequirementKind::All, 15},  {RequirementKind::Sme, 135}, {RequirementKind::Sme2015, 3},
      {RequirementKind::Sme2025, 8}, {RequirementKind::Ifrs, 69}, {RequirementKind::Ias1, 15},
      {RequirementKind::Ifrs18, 6},
  };
  EXPECT_EQ(counts, expected);
}

// The kind follows from the id, the screener from the section (four
// exceptions) and, where the id names it, the citation from the id.
TEST(BuiltinChecklist, RowsFollowTheirRules) {
  const std::map<std::string_view, std::string_view> screener_exceptions = {
      {"sme-financing-2025", "borrowings"}, {"ifrs-ias27", "subsidiaries"},
      {"ifrs-ias28", "associates"}, {"ifrs-ifrs12", "subsidiaries"}};
  // Ids whose citation is fixed even though the id names a standard.
  const std::map<std::string_view, std::string_view> fixed_citations = {
      {"ifrs-ifrs7-supplier", "IAS 7 and IFRS 7"}, {"ifrs-ias1-offset", "IAS 1, paragraphs 32 to 35"},
      {"ifrs-ias1-current", "IAS 1, paragraphs 60 to 65"}, {"ifrs-ias1-third", "IAS 1, paragraph 40A"},
      {"ifrs-ias1-puttable", "IAS 1, paragraphs 136A and 80A"}};
  // The hyphen after the digits is required, so "sme-s5-extraordinary" gives 5 while
  // "sme-financing-2025" does not match and has no citation derived from it.
  const std::regex sme_section(R"(^sme-s(\d+)-)");
  // The number must end at a hyphen or at the end of the id, which accepts both "ifrs-ias28" and
  // "ifrs-ias1-offset".
  const std::regex ias(R"(^ifrs-ias(\d+)(-|$))");
  const std::regex ifrs(R"(^ifrs-ifrs(\d+)(-|$))");
  int by_rule = 0;
  for (const BuiltinChecklistRow& row : builtin_checklist_rows()) {
    const std::string id(row.id);
    // Ids that meet none of the prefixes below keep this kind, such as "ifrs-ias28" or
    // "ifrs19-parent".
    RequirementKind kind = RequirementKind::Ifrs;
    // The trailing hyphen in "ifrs-ias1-" matters: without it an id such as "ifrs-ias16" would be
    // taken for IAS 1. Among the "sme-" ids the year suffix decides the edition, and no suffix
    // means both editions.
    if (id.starts_with("act-")) kind = RequirementKind::All;
    else if (id.starts_with("sme-")) kind = id.ends_with("-2015") ? RequirementKind::Sme2015
                                          : id.ends_with("-2025") ? RequirementKind::Sme2025
                                                                  : RequirementKind::Sme;
    else if (id.starts_with("ias1-") || id.starts_with("ifrs-ias1-")) kind = RequirementKind::Ias1;
    else if (id.starts_with("ifrs18-")) kind = RequirementKind::Ifrs18;
    EXPECT_EQ(row.kind, kind) << id;

    // Stays empty when no topic label equals the row's section, which is the expected value for a
    // row that needs no screener answer.
    std::string_view screener;
    for (const ScreenerTopic& topic : screener_topics()) {
      if (topic.label == row.section) screener = topic.id;
    }
    // An exception overrides whatever the section gave: "sme-financing-2025" stands under "Cash
    // flows" but is switched by "borrowings".
    if (auto it = screener_exceptions.find(row.id); it != screener_exceptions.end()) screener = it->second;
    EXPECT_EQ(row.screener, screener) << id;

    // The match results point into `id`, so that string has to stay alive and unchanged while `m`
    // is read.
    std::smatch m;
    std::string cited;
    if (std::regex_search(id, m, sme_section)) cited = "IFRS for SMEs, Section " + m[1].str();
    else if (std::regex_search(id, m, ias)) cited = "IAS " + m[1].str();
    else if (std::regex_search(id, m, ifrs)) cited = "IFRS " + m[1].str();
    else if (id.starts_with("ias26-")) cited = "IAS 26";
    else if (id.starts_with("ifrs19-")) cited = "IFRS 19";
    // Fixed citations are looked up first because their ids also match a pattern:
    // "ifrs-ias1-offset" would otherwise be expected to cite plain "IAS 1". They are not counted
    // in `by_rule`.
    if (auto it = fixed_citations.find(row.id); it != fixed_citations.end()) {
      EXPECT_EQ(row.paragraph, it->second) << id;
    } else if (!cited.empty()) {
      EXPECT_EQ(row.paragraph, cited) << id;
      ++by_rule;
    }
  }
  // The count of 165 guards the patterns themselves: if one stopped matching, its rows would skip
  // the comparison without failing. The other 86 have a fixed citation or an id from which none is
  // derived.
  EXPECT_EQ(by_rule, 251 - 86);
}

TEST(BuiltinChecklist, QuotedRowsStandExactly) {
  const auto list = builtin_checklist_requirements();
  // In this table an empty screener means the requirement must have none, while empty words mean
  // that the wording is not compared.
  struct Row {
    std::string_view id, section, paragraph, screener, words;
  };
  const Row rows[] = {
      {"act-fair", "Companies Act", "Companies Act 71 of 2008, s29", "",
       "The statements fairly present the company's state of affairs and its profit or loss, in accordance with the "
       "financial reporting standards that apply to it. They are not false or misleading."},
      {"sme-inventory", "Inventories", "IFRS for SMEs, Section 13", "inventories",
       "The accounting policy, the carrying amount in total and by category, the amount of inventory recognised as "
       "an expense, and any write-down or reversal, are disclosed."},
      {"sme-s5-extraordinary", "Performance", "IFRS for SMEs, Section 5", "",
       "No item is presented as an extraordinary item."},
      {"ifrs18-complete", "The set of statements", "IFRS 18, around paragraph 10", "",
       "A complete set under IFRS 18 is presented, including the statement of profit or loss classified into the "
       "categories the standard requires, the other primary statements, and the notes."},
      {"sme-financing-2025", "Cash flows", "IFRS for SMEs (2025), paragraph 7.19A", "borrowings", ""},
      {"ifrs-ias28", "Interests in other entities", "IAS 28", "associates", ""},
      {"ifrs-ifrs12", "Interests in other entities", "IFRS 12", "subsidiaries", ""},
      {"ifrs-ias27", "Separate financial statements", "IAS 27", "subsidiaries", ""},
  };
  for (const Row& row : rows) {
    const ChecklistRequirement& r = find(list, row.id);
    EXPECT_EQ(r.section, row.section) << row.id;
    EXPECT_EQ(r.paragraph, row.paragraph) << row.id;
    EXPECT_EQ(r.screener.value_or(""), row.screener) << row.id;
    // The comparison above treats no value and an empty string alike, so presence is checked
    // separately.
    EXPECT_EQ(r.screener.has_value(), !row.screener.empty()) << row.id;
    if (!row.words.empty()) {
      EXPECT_EQ(r.words, row.words) << row.id;
    }
  }
  // Fixed digests catch a change to the wording, the separator or the hex form, any of which would
  // stop new hashes from matching those already recorded in saved answers.
  EXPECT_EQ(wording_hash_of(find(list, "act-fair")),
            "9b7bacd3c03d8eb4bc24a7012aae443491f7e5686d339a1599617900cf6003e2");
  EXPECT_EQ(wording_hash_of(find(list, "sme-s5-extraordinary")),
            "cea8679f1b5cae8bbe0cd7a69d337e4a9a813d9fe3f12c5b695401d2e9e8cd99");
}

TEST(BuiltinChecklist, CountsWhatEachBasisCanApplyTo) {
  struct Basis {
    const char* name;
    ReportingFramework framework;
    std::optional<SmeEdition> edition;
    std::optional<PresentationStandard> presentation;
    int applies;
    int without_screener;
  };
  // The totals follow from the kind counts. For SMEs 2015 they are 15 + 135 + 3 = 153, for SMEs
  // 2025 15 + 135 + 8 = 158, for IAS 1 15 + 69 + 15 = 99 and for IFRS 18 15 + 69 + 6 = 90.
  const Basis bases[] = {
      {"SMEs 2015", ReportingFramework::IfrsForSmes, SmeEdition::Edition2015, std::nullopt, 153, 77},
      {"SMEs 2025", ReportingFramework::IfrsForSmes, SmeEdition::Edition2025, std::nullopt, 158, 79},
      {"IAS 1", ReportingFramework::Ifrs, std::nullopt, PresentationStandard::Ias1, 99, 43},
      {"IFRS 18", ReportingFramework::Ifrs, std::nullopt, PresentationStandard::Ifrs18, 90, 34},
  };
  // An empty list places no restriction, so it accepts any value.
  auto contains = [](const auto& list, auto value) {
    return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
  };
  for (const Basis& basis : bases) {
    int applies = 0;
    int without_screener = 0;
    for (const ChecklistRequirement& r : builtin_checklist_requirements()) {
      // A requirement limited to certain editions or presentations cannot fit a basis that has
      // none; testing the optional first also keeps it from being dereferenced while empty.
      const bool fits = !r.applicability ||
                        (contains(r.applicability->frameworks, basis.framework) &&
                         (r.applicability->sme_editions.empty() ||
                          (basis.edition && contains(r.applicability->sme_editions, *basis.edition))) &&
                         (r.applicability->presentations.empty() ||
                          (basis.presentation && contains(r.applicability->presentations, *basis.presentation))));
      if (!fits) continue;
      ++applies;
      if (!r.screener) ++without_screener;
    }
    EXPECT_EQ(applies, basis.applies) << basis.name;
    EXPECT_EQ(without_screener, basis.without_screener) << basis.name;
  }
}

TEST(ScreenerTopics, AreTheThirtyTwoInOrderAndNameSmeSections) {
  const auto topics = screener_topics();
  ASSERT_EQ(topics.size(), 32u);
  EXPECT_EQ(topics.front().id, "inventories");
  EXPECT_EQ(topics.front().question, "Does the entity hold inventory?");
  EXPECT_EQ(topics[4].label, "Goodwill and business combinations");
  EXPECT_EQ(topics[21].label, "Financial instruments \u2014 more than the basics");
  EXPECT_EQ(topics.back().id, "regulatory");
  EXPECT_EQ(topics.back().question, "Does the entity have regulatory deferral account balances?");
  ASSERT_NE(find_screener_topic("benefits"), nullptr);
  EXPECT_EQ(find_screener_topic("benefits")->label, "Employee benefits beyond wages");
  // The id is "inventories" in lower case, so the capitalised form must find nothing.
  EXPECT_EQ(find_screener_topic("Inventories"), nullptr);

  // A topic label in this set must head no "sme-" row, and a topic label outside it must head at
  // least one.
  const std::set<std::string_view> not_sme = {
      "Retirement benefit plans", "IFRS 19 reduced disclosures", "Held for sale and discontinued operations",
      "Operating segments", "Earnings per share", "Insurance contracts", "Interim reporting",
      "Regulatory deferral accounts"};
  std::set<std::string_view> sme_sections;
  for (const BuiltinChecklistRow& row : builtin_checklist_rows()) {
    if (row.id.starts_with("sme-")) sme_sections.insert(row.section);
  }
  for (const ScreenerTopic& topic : topics) {
    EXPECT_EQ(sme_sections.contains(topic.label), !not_sme.contains(topic.label)) << topic.label;
  }
}

TEST(BuiltinChecklist, EachRequestIsACopyOfItsOwn) {
  auto first = builtin_checklist_requirements();
  const auto untouched = builtin_checklist_requirements();
  // The edits cover a text, an optional and the length, so sharing of any of them with the stored
  // list would show in `next`.
  first.front().words = "changed";
  first.front().screener = "inventories";
  first.pop_back();
  const auto next = builtin_checklist_requirements();
  EXPECT_EQ(next, untouched);
  EXPECT_EQ(next.size(), 251u);
  EXPECT_FALSE(next.front().screener.has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
