/*
 * Holds check_balance_paper, verify_saved_paper and read_balance_paper_backup to their exact
 * sentences and tokens. JSON texts are built from the inside out, from procedure and ledger source
 * through loan and item to a paper, and full_paper parses that paper and adds one archived copy as
 * its history. The rule table changes a fresh full paper in one case after another and compares
 * the first sentence returned. The two file tests write such papers to a temporary folder and
 * replace the file step by step, so the order of their steps matters.
 */
#include "balance/balance_paper.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {
namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

// archived_paper spells this name out in its own text, and the year end again as the selection's
// currentDate. A change here has to be made there too, or the whole paper is refused.
constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2025-02-28";

// Used both as a response of the item and as the completeness of the paper. These string constants
// are initialised in the order they are written, so each must stay below the ones it is built
// from.
const std::string procedure = R"({"work":"","result":"","evidence":"","status":"completed","basis":""})";

// Gives members with empty values and no braces: {"id", "date"} becomes "id":"","date":"". The
// caller adds the braces, and the comma before whatever follows.
std::string texts(std::initializer_list<std::string_view> keys) {
  std::string out;
  // `out` is empty just for the first key, which therefore gets no comma in front.
  for (const std::string_view key : keys) out += (out.empty() ? "\"" : ",\"") + std::string(key) + "\":\"\"";
  return out;
}

// Sits on the edges that must pass: the byte values 0 and 255, and a grid with an empty row after
// one of two cells.
const std::string ledger_source = "{" +
                                  texts({"id", "fileName", "fingerprint", "rawText", "periodStart", "periodEnd", "basis"}) +
                                  R"(,"mapping":{},"dispositions":{},"mappingConfirmed":true,"interestConfirmed":false,)"
                                  R"("overlapReviewed":false,"bytes":[0,255,10],"grid":{"rows":[["a","b"],[]]}})";

// One movement, one rate and one import give the cases an element to damage. retiredImports is
// empty and difference is null, both of which the check accepts.
const std::string loan =
    R"({"draft":{)" +
    texts({"direction", "existingCounterpartyId", "linkedEntityId", "counterpartyName", "classification",
           "connectedPerson", "naturalPersonInstigated", "loanName", "inceptionDate", "originalAmount",
           "securityDetails", "repaymentChoice", "noPlanNote", "verifiedBalance", "verifiedDate", "evidence",
           "bearsInterest", "primeMarginDirection", "ratePercent", "rateEffectiveDate", "accrualBasis",
           "accrualFrequency", "capitalizationFrequency", "capitalizationBoundary", "capitalizationFirstDate",
           "instalmentAmount", "paymentFrequency", "firstPaymentDate", "maturityDate", "instalmentComposition"}) +
    R"(,"secured":false},"confirmed":true,"movements":[{)" + texts({"id", "date", "amount", "reference"}) +
    R"(}],"rates":[{)" + texts({"id", "date", "percent", "reference"}) + R"(}],"replyTo":"","addressee":"",)" +
    R"("imports":[)" + ledger_source + R"(],"retiredImports":[],"result":{)" +
    texts({"basis", "reference", "calculatedAt", "encodedStore", "principal", "accruedInterest", "total",
           "classification"}) +
    R"(,"difference":null}})";

// Carries both a loan and a prepayment, so that one item reaches check_loan and the allocation
// check.
const std::string item =
    R"({"id":"item-1","responses":{"existence":)" + procedure + R"(},"confirmation":{)" +
    texts({"generated", "sent", "returned", "reviewed", "differencesResolved", "addressee", "replyTo"}) +
    R"(},"reconcilingItems":[{)" + texts({"id", "amount", "explanation", "evidence"}) + "}]," +
    texts({"accountCode", "counterparty", "relationship", "purpose", "selectionReason", "agreement", "security", "terms",
           "opening", "advances", "repayments", "interest", "fees", "otherMovement", "closing", "openingEvidence",
           "externalDate", "externalBalance", "externalEvidence", "serviceStart", "serviceEnd", "servicePattern",
           "amendments", "conclusion", "signoff", "signoffBasis"}) +
    R"(,"loan":)" + loan + R"(,"prepayment":{"method":"daily","cost":"","evidence":"","allocations":[{)" +
    texts({"id", "date", "amount", "evidence"}) + "}]}}";

// A balance paper of every member the check knows, without `history`.
std::string archived_paper(std::string_view paper_year_end = year_end) {
  // The argument changes yearEnd alone; the currentDate of the selection stays 2025-02-28. With
  // "2024-02-29" the identity test refuses the paper before the source is looked at. The
  // fingerprint "abc" stands twice because the two must agree, and unknownMember shows that a
  // member the check does not know is let through.
  return R"({"schema":"ledvik.balancePaper.v1","kind":"loans-to-group","client":"Acme Trading","yearEnd":")" +
         std::string(paper_year_end) + R"(","accounts":["2100","2110"],"items":[)" + item +
         R"(],"completeness":)" + procedure + "," +
         texts({"periodStart", "edition", "overallMateriality", "performanceMateriality", "currency", "scope",
                "conclusion", "reviewer", "reviewedBasis"}) +
         R"(,"framework":"ifrs","earlyAdoption":false,"sampling":{)" +
         texts({"normalSign", "specificMateriality", "assertion", "rmm", "assurance", "seed"}) +
         R"(},"source":{"name":"tb.xlsx","fingerprint":"abc","origin":"","lines":[{)" +
         texts({"accountCode", "accountName", "current", "prior"}) +
         R"(}],"evidence":{"selection":{"sourceFingerprint":"abc","currentDate":"2025-02-28","currentRole":"closing"}}},)"
         R"("selection":{"basis":"","method":"targeted","reason":"","seed":"","created":"","ids":["item-1"]},)"
         R"("unknownMember":[1,2,3]})";
}

json::Value parsed(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  // A failed parse marks the test as failed but lets it go on with a null value, so a broken
  // fixture shows up here as well as in the cases that use it.
  EXPECT_TRUE(value) << value.error();
  return value ? std::move(value).value() : json::Value();
}

// Built anew on each call, so a case may damage its copy freely. The archived copy comes from the
// text without history, since an archived paper with a history member is refused.
json::Value full_paper() {
  json::Value paper = parsed(archived_paper());
  json::Object* members = paper.as_object();
  if (members != nullptr) {
    members->insert_or_assign(
        "history", parsed(R"([{"at":"2025-03-01T10:00:00Z","reason":"Reviewed","paper":)" + archived_paper() + "}]"));
  }
  return paper;
}

// The member at a path of names and indexes; a failed step fails the test
// and gives a scratch value.
struct Step {
  // Both constructors are implicit so that a path can be written as {"items", 0, "id"}. A literal
  // 0 picks the int constructor, an exact match, over the conversion to a null pointer.
  Step(const char* member) : name(member) {}  // NOLINT: a path reads as names and indexes
  Step(int element) : index(static_cast<std::size_t>(element)) {}  // NOLINT
  std::optional<std::string_view> name;
  std::size_t index = 0;
};
json::Value& at(json::Value& value, std::initializer_list<Step> path) {
  // Something to refer to after a failed step, so that the caller's assignment lands outside the
  // paper. It is static because the function returns a reference to it.
  static json::Value scratch;
  json::Value* here = &value;
  for (const Step& step : path) {
    if (step.name) {
      json::Object* object = here->as_object();
      if (object == nullptr) {
        ADD_FAILURE() << "no object at " << *step.name;
        return scratch;
      }
      // The subscript adds a member that is not there, which the archived paper with history case
      // uses to give the inner paper a history. A misspelt name is therefore added too and does
      // not fail the test.
      here = &(*object)[std::string(*step.name)];
    } else {
      json::Array* array = here->as_array();
      const std::size_t index = step.index;
      // An index past the end is refused, because an array, unlike an object, does not grow here.
      if (array == nullptr || index >= array->size()) {
        ADD_FAILURE() << "no element " << index;
        return scratch;
      }
      here = &(*array)[index];
    }
  }
  return *here;
}

// The element is taken by value, so the item pushed for the duplicate case is copied out of the
// array before push_back can move the array's storage.
void push(json::Value& array, json::Value element) {
  json::Array* elements = array.as_array();
  ASSERT_NE(elements, nullptr);
  elements->push_back(std::move(element));
}

void erase(json::Value& object, std::string_view name) {
  // A name that is not there, or a value that is no object, changes nothing; a case that expects a
  // refusal then reports "accepted".
  if (json::Object* members = object.as_object()) members->erase(std::string(name));
}

// Turns a result into one string, so that a mismatch prints the sentence that came instead of a
// bare false.
std::string outcome(const Result<void>& result) { return result ? "accepted" : result.error(); }

// The sentences are written out again and not taken from the code under test, so a change of
// wording there fails these tests.
constexpr std::string_view identity = "Invalid balance paper identity or evidence. Existing files were retained.";
constexpr std::string_view context = "Incomplete paper context or procedure evidence.";
constexpr std::string_view accounts = "Invalid or duplicate selected accounts.";
constexpr std::string_view no_identity = "An item is missing its stable identity.";
constexpr std::string_view duplicate_item = "Duplicate identity or incomplete instrument evidence.";
constexpr std::string_view item_fields = "Incomplete item fields or procedure responses.";
constexpr std::string_view loan_evidence = "Incomplete loan calculation evidence.";
constexpr std::string_view loan_terms = "Invalid retained loan terms or movements.";
constexpr std::string_view missing_sources = "Missing retained GL sources.";
constexpr std::string_view bad_source = "Invalid retained GL source.";
constexpr std::string_view bad_result = "Invalid retained calculation result.";
constexpr std::string_view bad_allocation = "Invalid service allocation evidence.";
constexpr std::string_view bad_trial_balance = "Incomplete or mismatching retained trial balance.";
constexpr std::string_view bad_selection = "Invalid selection record.";
constexpr std::string_view bad_archive = "Invalid archived paper evidence.";

TEST(CheckBalancePaper, EachRuleAndItsSentence) {
  using V = json::Value;
  // kind and client_name are what the check is told to expect, not what the paper says; `change`
  // sets the paper's side.
  struct Case {
    std::string name;
    std::function<void(json::Value&)> change;
    std::string_view expected;  // empty: accepted
    std::string_view kind = "loans-to-group";
    std::string_view client_name = client;
  };
  // Where a paper could break two rules, the case removes the doubt: the kind "loans" and the
  // client of spaces are set on both sides, so the comparison agrees and the list of kinds or the
  // blank test must refuse. Null is tried on optional members in both senses: refused for a loan
  // and a prepayment, accepted for a result and a source. The archive cases at the end show which
  // failures keep the inner paper's own sentence.
  const std::vector<Case> cases = {
      {"the whole paper", [](V&) {}, ""},
      {"another kind expected", [](V& p) { at(p, {"kind"}) = "prepayments"; }, identity},
      {"a kind that is none of the five", [](V& p) { at(p, {"kind"}) = "loans"; }, identity, "loans"},
      {"another schema", [](V& p) { at(p, {"schema"}) = "ledvik.balancePaper.v2"; }, identity},
      {"another client", [](V& p) { at(p, {"client"}) = "Acme Trading "; }, identity},
      {"a client of spaces", [](V& p) { at(p, {"client"}) = "   "; }, identity, "loans-to-group", "   "},
      {"history not an array", [](V& p) { at(p, {"history"}) = V(); }, identity},
      {"completeness not an object", [](V& p) { at(p, {"completeness"}) = "done"; }, identity},
      {"not an object", [](V& p) { p = V(json::Array{}); }, identity},
      {"a framework in capitals", [](V& p) { at(p, {"framework"}) = "IFRS"; }, context},
      {"early adoption as text", [](V& p) { at(p, {"earlyAdoption"}) = "no"; }, context},
      {"a context text missing", [](V& p) { erase(p, "reviewedBasis"); }, context},
      {"completeness of another status", [](V& p) { at(p, {"completeness", "status"}) = "done"; }, context},
      {"sampling without its seed", [](V& p) { erase(at(p, {"sampling"}), "seed"); }, context},
      {"an empty account", [](V& p) { at(p, {"accounts", 0}) = ""; }, accounts},
      {"an account twice", [](V& p) { at(p, {"accounts", 1}) = "2100"; }, accounts},
      {"an account that is a number", [](V& p) { at(p, {"accounts", 1}) = 2110; }, accounts},
      {"no accounts", [](V& p) { at(p, {"accounts"}) = json::Array{}; }, ""},
      {"an item id that is a number", [](V& p) { at(p, {"items", 0, "id"}) = 7; }, no_identity},
      {"an empty item id", [](V& p) { at(p, {"items", 0, "id"}) = ""; }, no_identity},
      {"two items of one id", [](V& p) { push(at(p, {"items"}), at(p, {"items", 0})); }, duplicate_item},
      {"reconciling items not an array", [](V& p) { at(p, {"items", 0, "reconcilingItems"}) = V(json::Object{}); },
       duplicate_item},
      {"an item text missing", [](V& p) { erase(at(p, {"items", 0}), "signoffBasis"); }, item_fields},
      {"a response of another status", [](V& p) { at(p, {"items", 0, "responses", "existence", "status"}) = "x"; },
       item_fields},
      {"a confirmation text missing", [](V& p) { erase(at(p, {"items", 0, "confirmation"}), "replyTo"); }, item_fields},
      {"a loan of null", [](V& p) { at(p, {"items", 0, "loan"}) = V(); }, loan_evidence},
      {"no loan", [](V& p) { erase(at(p, {"items", 0}), "loan"); }, ""},
      {"a loan without confirmed", [](V& p) { erase(at(p, {"items", 0, "loan"}), "confirmed"); }, loan_evidence},
      {"a draft without secured", [](V& p) { erase(at(p, {"items", 0, "loan", "draft"}), "secured"); }, loan_terms},
      {"a draft text missing", [](V& p) { erase(at(p, {"items", 0, "loan", "draft"}), "maturityDate"); }, loan_terms},
      {"a rate without percent", [](V& p) { erase(at(p, {"items", 0, "loan", "rates", 0}), "percent"); }, loan_terms},
      {"no imports", [](V& p) { erase(at(p, {"items", 0, "loan"}), "imports"); }, missing_sources},
      {"retired imports of null", [](V& p) { at(p, {"items", 0, "loan", "retiredImports"}) = V(); }, missing_sources},
      {"a byte of 256", [](V& p) { at(p, {"items", 0, "loan", "imports", 0, "bytes", 0}) = 256; }, bad_source},
      {"a byte of -1", [](V& p) { at(p, {"items", 0, "loan", "imports", 0, "bytes", 0}) = -1; }, bad_source},
      {"a byte of 1.0", [](V& p) { at(p, {"items", 0, "loan", "imports", 0, "bytes", 0}) = 1.0; }, bad_source},
      {"no bytes and no rows",
       [](V& p) {
         // Both arrays stay present but empty, which separates "nothing in it" from "missing".
         at(p, {"items", 0, "loan", "imports", 0, "bytes"}) = json::Array{};
         at(p, {"items", 0, "loan", "imports", 0, "grid", "rows"}) = json::Array{};
       },
       ""},
      {"a grid cell that is a number", [](V& p) { at(p, {"items", 0, "loan", "imports", 0, "grid", "rows", 0, 0}) = 1; },
       bad_source},
      {"a retired source without mapping",
       [](V& p) {
         // A copy loses its mapping and the import stays whole, so the refusal must come from the
         // retired list, which is checked after the imports.
         json::Value source = at(p, {"items", 0, "loan", "imports", 0});
         erase(source, "mapping");
         push(at(p, {"items", 0, "loan", "retiredImports"}), source);
       },
       bad_source},
      {"a result of null", [](V& p) { at(p, {"items", 0, "loan", "result"}) = V(); }, ""},
      {"a result without difference", [](V& p) { erase(at(p, {"items", 0, "loan", "result"}), "difference"); }, ""},
      {"a result difference as text", [](V& p) { at(p, {"items", 0, "loan", "result", "difference"}) = "0.00"; }, ""},
      {"a result difference as a number", [](V& p) { at(p, {"items", 0, "loan", "result", "difference"}) = 0; },
       bad_result},
      {"a result without total", [](V& p) { erase(at(p, {"items", 0, "loan", "result"}), "total"); }, bad_result},
      {"a prepayment of null", [](V& p) { at(p, {"items", 0, "prepayment"}) = V(); }, bad_allocation},
      {"no prepayment", [](V& p) { erase(at(p, {"items", 0}), "prepayment"); }, ""},
      {"a weekly allocation", [](V& p) { at(p, {"items", 0, "prepayment", "method"}) = "weekly"; }, bad_allocation},
      {"an empty method", [](V& p) { at(p, {"items", 0, "prepayment", "method"}) = ""; }, ""},
      {"an opening role", [](V& p) { at(p, {"source", "evidence", "selection", "currentRole"}) = "opening"; },
       bad_trial_balance},
      {"another fingerprint", [](V& p) { at(p, {"source", "evidence", "selection", "sourceFingerprint"}) = "abd"; },
       bad_trial_balance},
      {"another current date", [](V& p) { at(p, {"source", "evidence", "selection", "currentDate"}) = "2025-03-31"; },
       bad_trial_balance},
      {"a line without prior", [](V& p) { erase(at(p, {"source", "lines", 0}), "prior"); }, bad_trial_balance},
      {"no source", [](V& p) { at(p, {"source"}) = V(); }, ""},
      {"a random selection", [](V& p) { at(p, {"selection", "method"}) = "random"; }, bad_selection},
      {"a selection id that is a number", [](V& p) { at(p, {"selection", "ids", 0}) = 1; }, bad_selection},
      {"no selection", [](V& p) { erase(p, "selection"); }, ""},
      {"a history entry without reason", [](V& p) { erase(at(p, {"history", 0}), "reason"); }, bad_archive},
      {"an archived paper with history",
       [](V& p) { at(p, {"history", 0, "paper", "history"}) = json::Array{}; }, bad_archive},
      {"an archived paper of another year end",
       [](V& p) { at(p, {"history", 0, "paper"}) = parsed(archived_paper("2024-02-29")); }, identity},
      {"an archived paper with an account twice",
       [](V& p) { at(p, {"history", 0, "paper", "accounts", 1}) = "2100"; }, accounts},
      {"no history", [](V& p) { at(p, {"history"}) = json::Array{}; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new paper for each case keeps one change from reaching the next.
    json::Value paper = full_paper();
    c.change(paper);
    const std::string expected = c.expected.empty() ? "accepted" : std::string(c.expected);
    EXPECT_EQ(outcome(check_balance_paper(paper, c.kind, c.client_name, year_end)), expected);
  }
}

// Three answers become three kinds of text: the error sentence, "none" for no file, and "token "
// with the digest for a paper that was read.
std::string saved_outcome(const Result<std::optional<SavedBalancePaper>>& saved) {
  if (!saved) return saved.error();
  return *saved ? "token " + (*saved)->token : "none";
}

TEST(VerifySavedPaper, TokensAndRefusalsOfTheFileOnDisk) {
  TempFolder folder;
  const fs::path path = folder / "balance-loans-to-group-paper.json";
  // Asked before anything is written, when the missing file must give none and not an error.
  EXPECT_EQ(saved_outcome(verify_saved_paper(path, "loans-to-group", client, year_end)), "none");

  // Pretty text holds white space that the parsed value does not keep, so the token below has to
  // come from the bytes of the file and not from a value written out again.
  const std::string bytes = *json::to_pretty_text(full_paper());
  write_text(path, bytes);
  auto saved = verify_saved_paper(path, "loans-to-group", client, year_end);
  ASSERT_TRUE(saved && *saved) << saved_outcome(saved);
  EXPECT_EQ((*saved)->token, *core::source_sha256_hex(bytes));
  EXPECT_EQ((*saved)->value, full_paper());

  // The same valid file, asked for as another kind, is refused by the identity rule.
  EXPECT_EQ(saved_outcome(verify_saved_paper(path, "prepayments", client, year_end)), identity);

  // A repeated name is valid to a lenient parser. The sentence expected here is the one for an
  // unreadable file, not the identity one, so the strict parser must have stopped it before the
  // shape was checked.
  write_text(path, R"({"schema":"ledvik.balancePaper.v1","schema":"ledvik.balancePaper.v1"})");
  EXPECT_EQ(saved_outcome(verify_saved_paper(path, "loans-to-group", client, year_end)),
            "Unreadable saved paper retained. Inspect its .bak file before recovery.");
  // A refused paper stays on disk.
  EXPECT_TRUE(fs::exists(path));

  write_text(path, "");
  // 64 MiB is 67,108,864 bytes and this is one more. Resizing an empty file reaches that size
  // without building the content in memory, and the size sentence shows that the file was refused
  // before parsing.
  fs::resize_file(path, 67'108'865);
  EXPECT_EQ(saved_outcome(verify_saved_paper(path, "loans-to-group", client, year_end)), "File is too large.");

  fs::remove(path);
  // A folder passes the test for existence, so this reaches the failure of the read itself.
  fs::create_directory(path);
  EXPECT_EQ(saved_outcome(verify_saved_paper(path, "loans-to-group", client, year_end)), "The file could not be opened.");
}

// Compact text lets the whole reply be compared as one string, member order included.
std::string backup_outcome(const Result<json::Value>& reply) {
  return reply ? *json::to_compact_text(*reply) : reply.error();
}

TEST(ReadBalancePaperBackup, TheBackupVerifiedAndTheCurrentFileOnlyDigested) {
  TempFolder folder;
  const fs::path path = folder / "balance-prepayments-paper.json";
  const fs::path backup = folder / "balance-prepayments-paper.json.bak";
  json::Value paper = full_paper();
  at(paper, {"kind"}) = "prepayments";
  // The archived state is checked against the same kind as the paper around it, so changing the
  // outer kind alone would be refused.
  at(paper, {"history", 0, "paper", "kind"}) = "prepayments";
  // Written compact because the reply is compared in compact form: the same string then serves as
  // the file, as the source of the token and as the paper inside the reply.
  const std::string backup_bytes = *json::to_compact_text(paper);
  const std::string backup_token = *core::source_sha256_hex(backup_bytes);

  // Neither file exists yet, and the missing backup is reported as an error.
  EXPECT_EQ(backup_outcome(read_balance_paper_backup(path, "prepayments", client, year_end)),
            "No valid backup is available.");

  // With a backup and no current paper, currentToken is null. The expected members stand in name
  // order, not in the order the code adds them.
  write_text(backup, backup_bytes);
  EXPECT_EQ(backup_outcome(read_balance_paper_backup(path, "prepayments", client, year_end)),
            R"({"backupToken":")" + backup_token + R"(","currentToken":null,"paper":)" + backup_bytes + "}");

  write_text(path, "abc");  // not JSON, still digested
  // The expected digest of "abc" is the well-known SHA-256 example, written out so that this token
  // is not compared with the output of the function that made it.
  EXPECT_EQ(backup_outcome(read_balance_paper_backup(path, "prepayments", client, year_end)),
            R"({"backupToken":")" + backup_token +
                R"(","currentToken":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad","paper":)" +
                backup_bytes + "}");

  // The backup gets the same strict parsing as a paper, and its failure ends the call although the
  // current file could still be hashed.
  write_text(backup, R"({"kind":"prepayments","kind":"prepayments"})");
  EXPECT_EQ(backup_outcome(read_balance_paper_backup(path, "prepayments", client, year_end)),
            "Unreadable saved paper retained. Inspect its .bak file before recovery.");

  // The valid backup is put back so that the kind asked for is the one thing wrong.
  write_text(backup, backup_bytes);
  EXPECT_EQ(backup_outcome(read_balance_paper_backup(path, "loans-to-group", client, year_end)), identity);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
