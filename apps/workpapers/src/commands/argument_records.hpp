/*
 * Binds the JSON arguments of each command to a typed C++ record. A command's arguments pair a
 * plain struct with a constexpr record_schema overload, selected by the r::For tag, that ties each
 * JSON key to a member through a member pointer and a codec. Data goes from the page's object
 * through that schema into the struct, which the command body then uses. No state is shared
 * between records, and the schemas list members in the order the structs declare them. Rules that
 * span several fields, or reach inside a json::Value, are not expressed here and stay with the
 * code that takes the record.
 */
#pragma once
// The argument records of the workpapers' commands: each command's keys in
// the order its body reads them. Texts, paths, counts and lists of bytes are
// read as such; a document or figure whose record belongs to the body that
// reads it is carried as the JSON value the page sent, so that a missing key
// is refused before any body runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::workpapers {

namespace r = ledvik::records;

// The braces on the member give an empty string before reading, so a default-built record looks
// the same as one whose path was sent as "". Code that builds this record by hand has to set the
// path itself, since only the schema knows that the key is required.
struct PathArguments {
  std::string path{};
};
// The type inside r::For is all that sets these overloads apart, so each record needs its own.
// Being constexpr makes the function implicitly inline, which lets several translation units
// include this header without duplicate definitions. The overload sits in the record's own
// namespace, where argument-dependent lookup can reach it through the template argument.
constexpr auto record_schema(r::For<PathArguments>) {
  using A = PathArguments;
  // The label is a literal and does not follow a rename of the struct, so change both together.
  // Unknown::Ignore lets a page send extra keys without failing the read. The codec path_text
  // fills the same std::string that r::text would, so the compiler will not notice if one is put
  // in place of the other.
  return r::schema<A>("struct PathArguments", r::Unknown::Ignore,
                      r::required("path", &A::path, program_kit::path_text));
}
// Both members are strings and the struct is an aggregate, so a positional initialiser with the
// two values swapped still compiles. The spelling clientName and yearEnd is one of two in use
// here: the records that start with a paper kind use client and year instead.
struct ClientYearArguments {
  std::string client_name{};
  std::string year_end{};
};
// Key and member are joined only by the pointer beside the key. Renaming client_name in C++ leaves
// the page's key alone, while swapping the two pointers compiles, because both are strings, and
// would put the year end in the client's place.
constexpr auto record_schema(r::For<ClientYearArguments>) {
  using A = ClientYearArguments;
  return r::schema<A>("struct ClientYearArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text));
}
struct AdoptTrialBalanceIfPresentArguments {
  std::string client_name{};
  std::string year_end{};
  // From here on the members are unparsed JSON: the schema asks for the keys but does not look at
  // type or range. A materiality sent as 5000 and one sent as "5000" both fit a json::Value, so
  // code that needs a number must convert it and handle the failure.
  json::Value performance_materiality{};
  json::Value movement_percent{};
  json::Value movement_of_pm_percent{};
  json::Value account_codes{};
};
// The four JSON keys here are repeated in the two trial balance import records below. Nothing
// links the three lists, so a renamed key has to be changed in each of them and in the page that
// sends it.
constexpr auto record_schema(r::For<AdoptTrialBalanceIfPresentArguments>) {
  using A = AdoptTrialBalanceIfPresentArguments;
  return r::schema<A>("struct AdoptTrialBalanceIfPresentArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("performanceMateriality", &A::performance_materiality, program_kit::json_value),
                      r::required("movementPercent", &A::movement_percent, program_kit::json_value),
                      r::required("movementOfPmPercent", &A::movement_of_pm_percent, program_kit::json_value),
                      r::required("accountCodes", &A::account_codes, program_kit::json_value));
}
struct BackupWorkingPaperArguments {
  // Holds the whole paper as one JSON value, so its inner keys are neither checked nor listed here
  // and can change without touching this schema.
  json::Value json{};
  std::string suggested_name{};
};
// Only the two outer keys are demanded. An object such as {"json": {...}} without suggestedName is
// refused, even when the caller has no name to offer; an empty string is the way to send none.
constexpr auto record_schema(r::For<BackupWorkingPaperArguments>) {
  using A = BackupWorkingPaperArguments;
  return r::schema<A>("struct BackupWorkingPaperArguments", r::Unknown::Ignore,
                      r::required("json", &A::json, program_kit::json_value),
                      r::required("suggestedName", &A::suggested_name, r::text));
}
struct ExportArguments {
  std::string name{};
  // Binary content travels as a JSON array of numbers, one per byte: the two letters "Hi" arrive
  // as [72, 105]. Each element must fit 0 to 255, so 256 or -1 has no place in this vector. An
  // empty array gives an empty vector, which is different from a missing key.
  std::vector<std::uint8_t> bytes{};
};
constexpr auto record_schema(r::For<ExportArguments>) {
  using A = ExportArguments;
  return r::schema<A>("struct ExportArguments", r::Unknown::Ignore,
                      r::required("name", &A::name, r::text),
                      r::required("bytes", &A::bytes, r::list(r::u8)));
}
// A one-member wrapper keeps the command's argument an object with a named key. The page sends
// {"engagement": {...}}, not the engagement's own keys at the top level, where they would be
// ignored as unknown and the read would fail for want of engagement.
struct EngagementArguments {
  json::Value engagement{};
};
constexpr auto record_schema(r::For<EngagementArguments>) {
  using A = EngagementArguments;
  return r::schema<A>("struct EngagementArguments", r::Unknown::Ignore,
                      r::required("engagement", &A::engagement, program_kit::json_value));
}
// The library's procedures stay as JSON, so whether this is an array, and what each entry holds,
// is settled by the code that reads the value.
struct ExportProcedureLibraryArguments {
  json::Value procedures{};
};
constexpr auto record_schema(r::For<ExportProcedureLibraryArguments>) {
  using A = ExportProcedureLibraryArguments;
  return r::schema<A>("struct ExportProcedureLibraryArguments", r::Unknown::Ignore,
                      r::required("procedures", &A::procedures, program_kit::json_value));
}
struct ExportRevenueWorkingPaperArguments {
  std::vector<std::uint8_t> bytes{};
  std::string suggested_name{};
  // The one member here that may be left out. The optional keeps "not sent" apart from any JSON
  // value, so test has_value() before use; dereferencing an empty optional is undefined behaviour.
  std::optional<json::Value> legacy_evidence;
};
// Absent::WriteNull concerns the writing direction: it asks for an empty optional to go out as
// null under its key instead of the key being dropped. The two required members have no such
// choice, because they hold a value in each record.
constexpr auto record_schema(r::For<ExportRevenueWorkingPaperArguments>) {
  using A = ExportRevenueWorkingPaperArguments;
  return r::schema<A>("struct ExportRevenueWorkingPaperArguments", r::Unknown::Ignore,
                      r::required("bytes", &A::bytes, r::list(r::u8)),
                      r::required("suggestedName", &A::suggested_name, r::text),
                      r::optional("legacyEvidence", &A::legacy_evidence, program_kit::json_value, r::Absent::WriteNull));
}
// Carries the same seven keys as ImportTrialBalanceArguments, but here selection and yearEnd are
// required. Keeping two types lets the compiler tell a settled choice from a possible one: a body
// taking this record can use both members without testing for absence.
struct ImportSelectedTrialBalanceArguments {
  std::string path{};
  json::Value performance_materiality{};
  json::Value movement_percent{};
  json::Value movement_of_pm_percent{};
  json::Value account_codes{};
  json::Value selection{};
  std::string year_end{};
};
// An object with path, the three figures and accountCodes but no selection is refused by this
// schema, yet accepted by the one for ImportTrialBalanceArguments. Turning either of the last keys
// into an optional here would also need a change of member type and of the code that reads it.
constexpr auto record_schema(r::For<ImportSelectedTrialBalanceArguments>) {
  using A = ImportSelectedTrialBalanceArguments;
  return r::schema<A>("struct ImportSelectedTrialBalanceArguments", r::Unknown::Ignore,
                      r::required("path", &A::path, program_kit::path_text),
                      r::required("performanceMateriality", &A::performance_materiality, program_kit::json_value),
                      r::required("movementPercent", &A::movement_percent, program_kit::json_value),
                      r::required("movementOfPmPercent", &A::movement_of_pm_percent, program_kit::json_value),
                      r::required("accountCodes", &A::account_codes, program_kit::json_value),
                      r::required("selection", &A::selection, program_kit::json_value),
                      r::required("yearEnd", &A::year_end, r::text));
}
struct ImportTrialBalanceArguments {
  std::string path{};
  json::Value performance_materiality{};
  json::Value movement_percent{};
  json::Value movement_of_pm_percent{};
  json::Value account_codes{};
  // Selection and year end are separate optionals, so either can be present without the other.
  // Code that needs both has to test both.
  std::optional<json::Value> selection;
  std::optional<std::string> year_end;
};
// Because unknown keys are ignored, a misspelt optional key raises no error. Sending "yearend"
// instead of "yearEnd" leaves year_end empty, just as if the page had not sent it, whereas a
// misspelt required key such as "Path" makes the read fail.
constexpr auto record_schema(r::For<ImportTrialBalanceArguments>) {
  using A = ImportTrialBalanceArguments;
  return r::schema<A>("struct ImportTrialBalanceArguments", r::Unknown::Ignore,
                      r::required("path", &A::path, program_kit::path_text),
                      r::required("performanceMateriality", &A::performance_materiality, program_kit::json_value),
                      r::required("movementPercent", &A::movement_percent, program_kit::json_value),
                      r::required("movementOfPmPercent", &A::movement_of_pm_percent, program_kit::json_value),
                      r::required("accountCodes", &A::account_codes, program_kit::json_value),
                      r::optional("selection", &A::selection, program_kit::json_value, r::Absent::WriteNull),
                      r::optional("yearEnd", &A::year_end, r::text, r::Absent::WriteNull));
}
struct InspectTrialBalanceMeasuresArguments {
  std::string path{};
  // An empty optional means no year was given, while an optional holding "" means the page sent an
  // empty text. The two compare unequal, so a test for has_value() alone does not rule out an
  // empty year.
  std::optional<std::string> year_end;
};
constexpr auto record_schema(r::For<InspectTrialBalanceMeasuresArguments>) {
  using A = InspectTrialBalanceMeasuresArguments;
  return r::schema<A>("struct InspectTrialBalanceMeasuresArguments", r::Unknown::Ignore,
                      r::required("path", &A::path, program_kit::path_text),
                      r::optional("yearEnd", &A::year_end, r::text, r::Absent::WriteNull));
}
struct InstallProcedureLibraryArguments {
  json::Value source{};
  // Carried as text, with no check here of length, letter case or hex digits. Comparing it with a
  // digest of the source is left to the code that receives both, and a plain string comparison
  // there would treat "AB" and "ab" as different.
  std::string expected_sha256{};
};
// The key is expectedSha256, while the disclosure library's install record uses sha256 for its
// digest and sends bytes instead of a JSON source. The two are not interchangeable: the wrong
// spelling counts as unknown and the required key is then missing.
constexpr auto record_schema(r::For<InstallProcedureLibraryArguments>) {
  using A = InstallProcedureLibraryArguments;
  return r::schema<A>("struct InstallProcedureLibraryArguments", r::Unknown::Ignore,
                      r::required("source", &A::source, program_kit::json_value),
                      r::required("expectedSha256", &A::expected_sha256, r::text));
}
// Uses the same key, basis, as PlanProcedureUpdateArguments. The schemas are independent, so a
// change to the basis document has to be followed in the code behind both records.
struct NewPaperArguments {
  json::Value basis{};
};
constexpr auto record_schema(r::For<NewPaperArguments>) {
  using A = NewPaperArguments;
  return r::schema<A>("struct NewPaperArguments", r::Unknown::Ignore,
                      r::required("basis", &A::basis, program_kit::json_value));
}
// Three JSON documents of the same C++ type sit side by side. Neither the compiler nor the schema
// can tell them apart, so a swapped pointer or positional value would pass as a paper where a
// library is wanted and fail only when the content is read.
struct PlanProcedureUpdateArguments {
  json::Value paper{};
  json::Value basis{};
  json::Value library{};
};
constexpr auto record_schema(r::For<PlanProcedureUpdateArguments>) {
  using A = PlanProcedureUpdateArguments;
  return r::schema<A>("struct PlanProcedureUpdateArguments", r::Unknown::Ignore,
                      r::required("paper", &A::paper, program_kit::json_value),
                      r::required("basis", &A::basis, program_kit::json_value),
                      r::required("library", &A::library, program_kit::json_value));
}
// Holds the same source key as InstallProcedureLibraryArguments but no digest, so a command that
// needs the expected digest must take the other record.
struct LibrarySourceArguments {
  json::Value source{};
};
constexpr auto record_schema(r::For<LibrarySourceArguments>) {
  using A = LibrarySourceArguments;
  return r::schema<A>("struct LibrarySourceArguments", r::Unknown::Ignore,
                      r::required("source", &A::source, program_kit::json_value));
}
struct ReadPaperGeneralLedgerArguments {
  std::string year_end{};
  // Path, file name and bytes are optional one by one, and the schema does not tie them together.
  // An object with only yearEnd is accepted, and so is one with all four keys. Which combination
  // counts as a usable source, and which wins when both path and bytes are present, has to be
  // decided by the code that reads this record.
  std::optional<std::string> path;
  std::optional<std::string> file_name;
  // Three cases to keep apart: no value when the key was left out, an empty vector when the page
  // sent [], and a filled one. Testing has_value() separates the first from the other two; use
  // empty() on the vector for the second.
  std::optional<std::vector<std::uint8_t>> bytes;
};
constexpr auto record_schema(r::For<ReadPaperGeneralLedgerArguments>) {
  using A = ReadPaperGeneralLedgerArguments;
  return r::schema<A>("struct ReadPaperGeneralLedgerArguments", r::Unknown::Ignore,
                      r::required("yearEnd", &A::year_end, r::text),
                      r::optional("path", &A::path, program_kit::path_text, r::Absent::WriteNull),
                      r::optional("fileName", &A::file_name, r::text, r::Absent::WriteNull),
                      r::optional("bytes", &A::bytes, r::list(r::u8), r::Absent::WriteNull));
}
struct ReconcilePopulationToGlArguments {
  std::string client_name{};
  std::string year_end{};
  // Account codes are typed here as a list of strings, unlike the trial balance records, which
  // keep the same key as raw JSON. As strings they keep leading zeros, so "0400" and "400" stay
  // two codes. Order and duplicates are kept by the vector, and an empty list still satisfies the
  // required key.
  std::vector<std::string> account_codes{};
};
constexpr auto record_schema(r::For<ReconcilePopulationToGlArguments>) {
  using A = ReconcilePopulationToGlArguments;
  return r::schema<A>("struct ReconcilePopulationToGlArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("accountCodes", &A::account_codes, r::list(r::text)));
}
// Identifies the paper by client and year end only. PaperSaveArguments adds a kind and an optional
// token and spells the keys client and year, so an object made for one schema is refused by the
// other.
struct SavePaperArguments {
  std::string client_name{};
  std::string year_end{};
  json::Value paper{};
};
constexpr auto record_schema(r::For<SavePaperArguments>) {
  using A = SavePaperArguments;
  return r::schema<A>("struct SavePaperArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("paper", &A::paper, program_kit::json_value));
}
// The preparer is JSON here, whereas GlAnalyserPinArguments carries a key of the same name as
// plain text. Code that passes a value from one to the other must convert it.
struct SavePreparerArguments {
  json::Value preparer{};
};
constexpr auto record_schema(r::For<SavePreparerArguments>) {
  using A = SavePreparerArguments;
  return r::schema<A>("struct SavePreparerArguments", r::Unknown::Ignore,
                      r::required("preparer", &A::preparer, program_kit::json_value));
}
// The first of the records using the short keys client and year. An object with kind, clientName
// and yearEnd fails here: the last two are ignored as unknown, and then client is missing.
struct PaperKindArguments {
  // Any text is accepted as the kind, including an empty or unfamiliar one, so code that branches
  // on it needs a case for values it does not know.
  std::string kind{};
  std::string client{};
  std::string year{};
};
constexpr auto record_schema(r::For<PaperKindArguments>) {
  using A = PaperKindArguments;
  return r::schema<A>("struct PaperKindArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text));
}
// A trade paper's open: `keep` when the window keeps its own paper beside
// the one read (what its held sources refer to is then only added to).
struct TradeLoadArguments {
  std::string kind{};
  std::string client{};
  std::string year{};
  // This has three states: absent, false and true. Testing the optional itself asks only whether
  // the key was sent, so `if (keep)` is also taken when the page sent false. Use value_or(false)
  // or look at the contained bool to get the answer.
  std::optional<bool> keep;
};
constexpr auto record_schema(r::For<TradeLoadArguments>) {
  using A = TradeLoadArguments;
  return r::schema<A>("struct TradeLoadArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text),
                      r::optional("keep", &A::keep, r::boolean, r::Absent::WriteNull));
}
// Neither key is required, so even an empty object {} gives a valid record with both members
// unset. A client without a year, or the reverse, passes too, and the reader has to cover those
// four combinations.
struct BalanceContextArguments {
  std::optional<std::string> client;
  std::optional<std::string> year;
};
constexpr auto record_schema(r::For<BalanceContextArguments>) {
  using A = BalanceContextArguments;
  return r::schema<A>("struct BalanceContextArguments", r::Unknown::Ignore,
                      r::optional("client", &A::client, r::text, r::Absent::WriteNull),
                      r::optional("year", &A::year, r::text, r::Absent::WriteNull));
}
struct BalanceRestoreArguments {
  std::string kind{};
  std::string client{};
  std::string year{};
  // Optional, unlike backup_token below: the page may have no current token to send, but must name
  // the backup. Keep the difference in type, as it makes the reader deal with a missing current
  // token instead of comparing against an empty string.
  std::optional<std::string> current_token;
  std::string backup_token{};
};
constexpr auto record_schema(r::For<BalanceRestoreArguments>) {
  using A = BalanceRestoreArguments;
  return r::schema<A>("struct BalanceRestoreArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text),
                      r::optional("currentToken", &A::current_token, r::text, r::Absent::WriteNull),
                      r::required("backupToken", &A::backup_token, r::text));
}
struct PaperSaveArguments {
  std::string kind{};
  std::string client{};
  std::string year{};
  json::Value paper{};
  // An unset token and an empty one are different values. Replacing the optional by a plain string
  // would merge them, and the code behind the save could no longer tell that the page sent no
  // token.
  std::optional<std::string> token;
};
constexpr auto record_schema(r::For<PaperSaveArguments>) {
  using A = PaperSaveArguments;
  return r::schema<A>("struct PaperSaveArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text),
                      r::required("paper", &A::paper, program_kit::json_value),
                      r::optional("token", &A::token, r::text, r::Absent::WriteNull));
}
// Two retained readings without their bytes, and the bytes of both, the
// current's first (`currentLength` of them), sent raw.
struct TradeCompareArguments {
  std::string kind{};
  std::string client{};
  std::string year{};
  // None of these members holds file bytes. Both readings are JSON of the same type, so their
  // order matters: current comes before prior, in line with the order of the raw bytes, and
  // swapping them would compile without complaint.
  json::Value current{};
  json::Value prior{};
  json::Value options{};
  std::string currency{};
};
constexpr auto record_schema(r::For<TradeCompareArguments>) {
  using A = TradeCompareArguments;
  return r::schema<A>("struct TradeCompareArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text),
                      r::required("current", &A::current, program_kit::json_value),
                      r::required("prior", &A::prior, program_kit::json_value),
                      r::required("options", &A::options, program_kit::json_value),
                      r::required("currency", &A::currency, r::text));
}
// Takes a path for the file and JSON for the options. Since path_text is applied to the path key
// alone, a path placed inside options would not go through that codec.
struct TradeImportAgeingArguments {
  std::string kind{};
  std::string client{};
  std::string year{};
  std::string path{};
  json::Value options{};
};
constexpr auto record_schema(r::For<TradeImportAgeingArguments>) {
  using A = TradeImportAgeingArguments;
  return r::schema<A>("struct TradeImportAgeingArguments", r::Unknown::Ignore,
                      r::required("kind", &A::kind, r::text),
                      r::required("client", &A::client, r::text),
                      r::required("year", &A::year, r::text),
                      r::required("path", &A::path, program_kit::path_text),
                      r::required("options", &A::options, program_kit::json_value));
}
// Everything the command needs sits inside request, including any client or year, because no other
// key is read from the object. Extra keys beside request are dropped.
struct TradeSampleArguments {
  json::Value request{};
};
constexpr auto record_schema(r::For<TradeSampleArguments>) {
  using A = TradeSampleArguments;
  return r::schema<A>("struct TradeSampleArguments", r::Unknown::Ignore,
                      r::required("request", &A::request, program_kit::json_value));
}
struct PacketArguments {
  json::Value packet{};
};
constexpr auto record_schema(r::For<PacketArguments>) {
  using A = PacketArguments;
  return r::schema<A>("struct PacketArguments", r::Unknown::Ignore,
                      r::required("packet", &A::packet, program_kit::json_value));
}
// The record has the paper alone, without client, year or token, so a body taking it can learn
// those only from the paper's own content.
struct PaperArguments {
  json::Value paper{};
};
constexpr auto record_schema(r::For<PaperArguments>) {
  using A = PaperArguments;
  return r::schema<A>("struct PaperArguments", r::Unknown::Ignore,
                      r::required("paper", &A::paper, program_kit::json_value));
}
// The first of the ledger records keyed by clientName and yearEnd. The reference is text, so a
// purely numeric one must still be sent in quotes to match the declared codec.
struct AnalyseGlEntryArguments {
  std::string client_name{};
  std::string year_end{};
  std::string reference{};
};
constexpr auto record_schema(r::For<AnalyseGlEntryArguments>) {
  using A = AnalyseGlEntryArguments;
  return r::schema<A>("struct AnalyseGlEntryArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("reference", &A::reference, r::text));
}
// One account code as a string, against the list in ReconcilePopulationToGlArguments; a caller
// with several accounts needs one record for each.
struct GlAnalyserAccountArguments {
  std::string client_name{};
  std::string year_end{};
  std::string account_code{};
};
constexpr auto record_schema(r::For<GlAnalyserAccountArguments>) {
  using A = GlAnalyserAccountArguments;
  return r::schema<A>("struct GlAnalyserAccountArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("accountCode", &A::account_code, r::text));
}
// All five members are required strings, so a pin without a note has to send "" for it. The
// posting is named by postingId here, while the unpin and trace note records use id; the keys are
// not aliases of each other.
struct GlAnalyserPinArguments {
  std::string client_name{};
  std::string year_end{};
  std::string posting_id{};
  std::string note{};
  std::string preparer{};
};
constexpr auto record_schema(r::For<GlAnalyserPinArguments>) {
  using A = GlAnalyserPinArguments;
  return r::schema<A>("struct GlAnalyserPinArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("postingId", &A::posting_id, r::text),
                      r::required("note", &A::note, r::text),
                      r::required("preparer", &A::preparer, r::text));
}
struct GlAnalyserSearchArguments {
  std::string client_name{};
  std::string year_end{};
  std::string query{};
  // Without the braces these integers would be indeterminate in a default-built record; with them
  // they start at 0. The type allows 0 to 4294967295. Zero is therefore a possible page size, to
  // be handled before dividing by it, and page * page_size wraps in 32 bits: 70000 * 70000 gives
  // 605032704 instead of 4900000000, so widen to 64 bits first.
  std::uint32_t page{};
  std::uint32_t page_size{};
};
constexpr auto record_schema(r::For<GlAnalyserSearchArguments>) {
  using A = GlAnalyserSearchArguments;
  return r::schema<A>("struct GlAnalyserSearchArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("query", &A::query, r::text),
                      r::required("page", &A::page, r::u32),
                      r::required("pageSize", &A::page_size, r::u32));
}
// Same four string types as ItemNoteArguments, but this one sends its identifier as id and the
// other as itemId, so they cannot share a schema.
struct GlAnalyserTraceNoteArguments {
  std::string client_name{};
  std::string year_end{};
  std::string id{};
  std::string note{};
};
constexpr auto record_schema(r::For<GlAnalyserTraceNoteArguments>) {
  using A = GlAnalyserTraceNoteArguments;
  return r::schema<A>("struct GlAnalyserTraceNoteArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("id", &A::id, r::text),
                      r::required("note", &A::note, r::text));
}
struct GlAnalyserTransactionArguments {
  std::string client_name{};
  std::string year_end{};
  std::string posting_id{};
};
constexpr auto record_schema(r::For<GlAnalyserTransactionArguments>) {
  using A = GlAnalyserTransactionArguments;
  return r::schema<A>("struct GlAnalyserTransactionArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("postingId", &A::posting_id, r::text));
}
// Has the same C++ shape as GlAnalyserTransactionArguments, yet the separate type matters: the
// last key is id here and postingId there, and the compiler keeps one from being passed for the
// other.
struct GlAnalyserUnpinArguments {
  std::string client_name{};
  std::string year_end{};
  std::string id{};
};
constexpr auto record_schema(r::For<GlAnalyserUnpinArguments>) {
  using A = GlAnalyserUnpinArguments;
  return r::schema<A>("struct GlAnalyserUnpinArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("id", &A::id, r::text));
}
// Bytes and digest arrive together but are read independently, so a record can hold a digest that
// does not belong to its bytes. Any comparison has to come after the read, over the bytes vector
// as decoded.
struct DisclosureInstallLibraryArguments {
  std::vector<std::uint8_t> bytes{};
  std::string sha256{};
};
constexpr auto record_schema(r::For<DisclosureInstallLibraryArguments>) {
  using A = DisclosureInstallLibraryArguments;
  return r::schema<A>("struct DisclosureInstallLibraryArguments", r::Unknown::Ignore,
                      r::required("bytes", &A::bytes, r::list(r::u8)),
                      r::required("sha256", &A::sha256, r::text));
}
// The install record without its digest. An object made for installing is accepted here too,
// because the additional sha256 key is ignored, but a preview object is refused by the install
// schema.
struct DisclosurePreviewLibraryArguments {
  std::vector<std::uint8_t> bytes{};
};
constexpr auto record_schema(r::For<DisclosurePreviewLibraryArguments>) {
  using A = DisclosurePreviewLibraryArguments;
  return r::schema<A>("struct DisclosurePreviewLibraryArguments", r::Unknown::Ignore,
                      r::required("bytes", &A::bytes, r::list(r::u8)));
}
struct DisclosureSetAnswerArguments {
  std::string client_name{};
  std::string year_end{};
  std::string item_id{};
  // The three answer parts are JSON but still required, so an update that changes only the comment
  // must send all three keys. Leaving one out is refused and is not a way to say "unchanged".
  json::Value compliance{};
  json::Value reason{};
  json::Value comment{};
};
constexpr auto record_schema(r::For<DisclosureSetAnswerArguments>) {
  using A = DisclosureSetAnswerArguments;
  return r::schema<A>("struct DisclosureSetAnswerArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("itemId", &A::item_id, r::text),
                      r::required("compliance", &A::compliance, program_kit::json_value),
                      r::required("reason", &A::reason, program_kit::json_value),
                      r::required("comment", &A::comment, program_kit::json_value));
}
struct DisclosureSetBasisArguments {
  std::string client_name{};
  std::string year_end{};
  // Required and optional JSON are mixed in this record on purpose of type: period_start,
  // sme_edition and presentation may be absent, while early_adoption and presentation_early must
  // be sent. Absence can be seen only on the optional ones.
  std::optional<json::Value> period_start;
  std::optional<json::Value> sme_edition;
  json::Value early_adoption{};
  std::optional<json::Value> presentation;
  json::Value presentation_early{};
};
// The optional keys stand between required ones. Since values are matched by key, leaving out
// periodStart does not shift smeEdition or earlyAdoption into its place.
constexpr auto record_schema(r::For<DisclosureSetBasisArguments>) {
  using A = DisclosureSetBasisArguments;
  return r::schema<A>("struct DisclosureSetBasisArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::optional("periodStart", &A::period_start, program_kit::json_value, r::Absent::WriteNull),
                      r::optional("smeEdition", &A::sme_edition, program_kit::json_value, r::Absent::WriteNull),
                      r::required("earlyAdoption", &A::early_adoption, program_kit::json_value),
                      r::optional("presentation", &A::presentation, program_kit::json_value, r::Absent::WriteNull),
                      r::required("presentationEarly", &A::presentation_early, program_kit::json_value));
}
struct DisclosureSetFindingArguments {
  std::string client_name{};
  std::string year_end{};
  std::string item_id{};
  // As with the answer record, the three parts are set together: each key has to be there, and
  // what it may contain is decided where the JSON is read.
  json::Value proposed_correction{};
  json::Value client_corrected{};
  json::Value cleared_by{};
};
constexpr auto record_schema(r::For<DisclosureSetFindingArguments>) {
  using A = DisclosureSetFindingArguments;
  return r::schema<A>("struct DisclosureSetFindingArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("itemId", &A::item_id, r::text),
                      r::required("proposedCorrection", &A::proposed_correction, program_kit::json_value),
                      r::required("clientCorrected", &A::client_corrected, program_kit::json_value),
                      r::required("clearedBy", &A::cleared_by, program_kit::json_value));
}
// The note is a plain string here, while the comment in DisclosureSetAnswerArguments is JSON. An
// empty note still meets the required key, so the reader decides whether it means clearing or an
// empty text.
struct ItemNoteArguments {
  std::string client_name{};
  std::string year_end{};
  std::string item_id{};
  std::string note{};
};
constexpr auto record_schema(r::For<ItemNoteArguments>) {
  using A = ItemNoteArguments;
  return r::schema<A>("struct ItemNoteArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("itemId", &A::item_id, r::text),
                      r::required("note", &A::note, r::text));
}
struct DisclosureSetPriorArguments {
  std::string client_name{};
  std::string year_end{};
  // Kept as JSON, not bool, so code must check the value's kind before treating it as a yes or no.
  json::Value bring{};
};
constexpr auto record_schema(r::For<DisclosureSetPriorArguments>) {
  using A = DisclosureSetPriorArguments;
  return r::schema<A>("struct DisclosureSetPriorArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("bring", &A::bring, program_kit::json_value));
}
struct DisclosureSetReferenceArguments {
  std::string client_name{};
  std::string year_end{};
  std::string index_reference{};
};
constexpr auto record_schema(r::For<DisclosureSetReferenceArguments>) {
  using A = DisclosureSetReferenceArguments;
  return r::schema<A>("struct DisclosureSetReferenceArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("indexReference", &A::index_reference, r::text));
}
// Pairs a text id with a JSON answer. The key is id and not itemId, which the answer, finding and
// note records for disclosure items use.
struct DisclosureSetScreenerArguments {
  std::string client_name{};
  std::string year_end{};
  std::string id{};
  json::Value answer{};
};
constexpr auto record_schema(r::For<DisclosureSetScreenerArguments>) {
  using A = DisclosureSetScreenerArguments;
  return r::schema<A>("struct DisclosureSetScreenerArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("id", &A::id, r::text),
                      r::required("answer", &A::answer, program_kit::json_value));
}
// Role and name are neighbouring free texts of one type, so a swap in a positional initialiser
// would compile. The schema accepts any role, and unknown ones have to be handled by the reader.
struct DisclosureSignArguments {
  std::string client_name{};
  std::string year_end{};
  std::string role{};
  std::string name{};
};
constexpr auto record_schema(r::For<DisclosureSignArguments>) {
  using A = DisclosureSignArguments;
  return r::schema<A>("struct DisclosureSignArguments", r::Unknown::Ignore,
                      r::required("clientName", &A::client_name, r::text),
                      r::required("yearEnd", &A::year_end, r::text),
                      r::required("role", &A::role, r::text),
                      r::required("name", &A::name, r::text));
}

}  // namespace ledvik::workpapers
