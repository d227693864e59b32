/*
 * Checks the disclosure at two levels. Small fixed texts pin the exact JSON, the digests and the
 * refusal of bad encoding; then the embedded module texts are compared with the source tree, and
 * the disclosure built from them is read back. The last test reads the source files when it runs,
 * so it needs the tree at LEDVIK_SOURCE_DIR.
 */
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

// One line ends in CRLF and the other in LF, so any tidying of line endings would change both the
// text and its digest.
const std::string mus_text = "// monetary-unit sampling\r\nint interval() { return 7; }\n";
// The dash takes three bytes in UTF-8, which shows how text beyond ASCII is written and hashed.
const std::string sampling_text = "// selection \xE2\x80\x94 seeded draws\n";

// All but the two module texts is fixed, so a difference between two disclosures can only come
// from those texts.
MethodDisclosureInputs inputs_with(std::string_view mus, std::string_view sampling) {
  return {"1.1.1",
          "sha256-counter-fisher-yates-v3",
          "audit-sample-run-v2",
          {"qrm-2.78-1.74-0.96-v1", "2.78", "1.74", "0.96"},
          mus,
          sampling};
}

TEST(MethodDisclosure, WritesTheMembersInOrderWithTextFactorsAndTheModuleTextsWhole) {
  auto text = method_disclosure_json(inputs_with(mus_text, sampling_text));
  ASSERT_TRUE(text) << text.error();
  // SHA-256 of the two texts above, worked out independently of the code under test.
  const std::string expected =
      R"({"crateVersion":"1.1.1","selectionAlgorithmVersion":"sha256-counter-fisher-yates-v3",)"
      R"("sampleRunSchemaVersion":"audit-sample-run-v2","riskFactorPolicy":{"policyVersion":)"
      R"("qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"},"disclaimer":)"
      R"("Ledvik does not determine an ISA-compliant sample size or make an audit conclusion. )"
      R"(Every threshold, priority, score and sample-size input is supplied by the user or their )"
      R"(firm methodology. A risk flag is a transparent selection/review indicator, not proof of )"
      R"(error, fraud or misstatement.","musSource":"// monetary-unit sampling\r\nint interval() )"
      R"({ return 7; }\n","musSourceSha256":"518ec59ca06410755ca22bb1f04a55d2b5db65d213718c512fa8d1a1576b487e","samplingSource":"// selection )"
      "\xE2\x80\x94"
      R"( seeded draws\n","samplingSourceSha256":"d0212cda38ce02d373bd3942c186d1885d2c1cae8fafd921d4d5fc306dc83ad7"})";
  // Compared as one string, so member order, spacing and escaping all count. Line ends must appear
  // as \r and \n escapes, while the dash must stay as its raw bytes.
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(method_disclaimer.size(), 289u);
}

// The member's text in the disclosure written for these module texts.
std::string member_of(std::string_view mus, std::string_view key) {
  // A failure gives a marker word instead of stopping the test. If both sides failed alike, the
  // markers would be equal and the check for differing digests would fail.
  auto text = method_disclosure_json(inputs_with(mus, sampling_text));
  if (!text) return "unwritten";
  auto value = json::read_strict_json_value(*text);
  if (!value) return "unreadable";
  const json::Value* member = value->find(key);
  const std::string* member_text = member == nullptr ? nullptr : member->as_text();
  return member_text == nullptr ? "missing" : *member_text;
}

TEST(MethodDisclosure, OneChangedByteChangesOnlyThatModulesDigest) {
  std::string changed = mus_text;
  // Index 3 is the "m" of "monetary", just after "// ", so the length stays the same and one byte
  // differs.
  changed[3] = 'M';
  EXPECT_NE(member_of(mus_text, "musSourceSha256"), member_of(changed, "musSourceSha256"));
  EXPECT_EQ(member_of(mus_text, "samplingSourceSha256"), member_of(changed, "samplingSourceSha256"));
  EXPECT_EQ(member_of(changed, "musSource"), changed);
}

TEST(MethodDisclosure, RefusesAModuleTextThatIsNotUtf8) {
  // The byte 0xFF cannot occur anywhere in UTF-8.
  EXPECT_FALSE(method_disclosure_json(inputs_with("\xFF\xFE", sampling_text)));
}

// The texts a module should show: its headers and sources from the source
// tree, tests and benchmarks aside, in sorted path order.
std::string module_from_tree(const std::string& module) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(LEDVIK_SOURCE_DIR) / "libs" / "sample-planning";
  std::vector<std::string> files;
  for (const auto& folder : {root / "include/ledvik/sample_planning" / module, root / "src" / module}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Paths are taken relative to the library folder with forward slashes, so the heading lines
      // and the sort order are the same on each platform.
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      const bool code = rel.ends_with(".hpp") || rel.ends_with(".cpp");
      const bool aside = rel.ends_with("_test.cpp") || rel.ends_with("_bench.cpp") || rel.ends_with("_fuzz.cpp") ||
                         rel.ends_with("_fixture.hpp");
      if (entry.is_regular_file() && code && !aside) files.push_back(rel);
    }
  }
  // Directory iteration has no fixed order. Sorting puts the "include/" files before the "src/"
  // files.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& rel : files) {
    // Binary mode matters on Windows, where text mode would turn CRLF into LF and break the byte
    // comparison.
    std::ifstream in(root / rel, std::ios::binary);
    text += "// ==== " + rel + " ====\n";
    std::ostringstream body;
    body << in.rdbuf();
    // Nothing is added after a file's last byte, so the next heading follows it directly.
    text += body.str();
  }
  return text;
}

TEST(MethodDisclosure, ShowsTheModulesAsBuiltByteForByte) {
  const std::string mus = module_from_tree("mus");
  const std::string sampling = module_from_tree("sampling");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both module texts in full.
  EXPECT_TRUE(mus_module_text() == mus);
  EXPECT_TRUE(sampling_module_text() == sampling);
  // Two empty texts would also be equal, so this makes sure that the folder walk found real
  // content.
  EXPECT_GT(mus.size(), 1000U);
  EXPECT_NE(mus_module_text().find("// ==== src/mus/engine.cpp ====\n"), std::string_view::npos);
  EXPECT_NE(sampling_module_text().find("// ==== src/sampling/draw.cpp ====\n"), std::string_view::npos);
  EXPECT_EQ(sampling_module_text().find("_test.cpp"), std::string_view::npos);

  auto text = build_method_disclosure_json("1.1.1");
  ASSERT_TRUE(text.has_value()) << text.error();
  auto value = json::read_strict_json_value(*text);
  ASSERT_TRUE(value.has_value());
  // Accepts a null object, so the result of a nested find can be passed straight in and a missing
  // parent reads as "missing".
  auto member = [](const json::Value* object, std::string_view key) -> std::string {
    const json::Value* found = object == nullptr ? nullptr : object->find(key);
    const std::string* found_text = found == nullptr ? nullptr : found->as_text();
    return found_text == nullptr ? "missing" : *found_text;
  };
  EXPECT_EQ(member(&*value, "musSource"), mus_module_text());
  EXPECT_EQ(member(&*value, "samplingSourceSha256"), *core::source_sha256_hex(sampling_module_text()));
  EXPECT_EQ(member(&*value, "selectionAlgorithmVersion"), "sha256-counter-fisher-yates-v3");
  EXPECT_EQ(member(value->find("riskFactorPolicy"), "medium"), "1.74");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
