#pragma once
// The statement paper as a document, in its three outward forms: read from a
// parsed value (a command's `paper` argument, a group's nested paper) or
// straight from stored text (a repeated key refused, no value built), the
// stored value (objects keep their keys in byte order; written pretty by the
// core writer) and the reply (compact, keys in declaration order). The two
// readers accept and refuse the same inputs and give equal papers.
//
// A stored paper stands bare, or in a wrapper {"paper": ..., "schema": ...}
// chosen from what it holds: expense groups (current or retired) first, then
// a legacy source population, then a signed one.
//
//   LEDVIK_TRY(Paper paper, paper_from_value(arguments.paper));
//   files::write_file_atomic(path, *paper_document_text(paper));
//   responder.resolve(*paper_reply_text(paper));

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "paper/paper_records.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view expense_groups_schema = "ledvik.expensePaper.v2-groups";
inline constexpr std::string_view legacy_alignment_schema = "ledvik.statementPaper.v3-legacy-alignment";
inline constexpr std::string_view signed_source_schema = "ledvik.statementPaper.v2-signed-source";

// The paper from a parsed value: messages name the key, without position.
[[nodiscard]] Result<Paper> paper_from_value(const json::Value& value);
// The paper straight from JSON text: messages carry line and column; a
// repeated key is "duplicate field `k`".
[[nodiscard]] Result<Paper> paper_from_text(std::string_view text);

// The stored value of the paper itself (never wrapped).
[[nodiscard]] json::Value paper_to_value(const Paper& paper);
// The reply: compact, declaration order. Fails only on a text that is not UTF-8.
[[nodiscard]] Result<std::string> paper_reply_text(const Paper& paper);

// The installed-library record's value, as a basis holds it and as the
// installed-library list keeps it.
[[nodiscard]] json::Value install_record_to_value(const InstallRecord& record);

// The wrapper schema the store writes the paper in, or none for the bare paper.
[[nodiscard]] std::optional<std::string_view> paper_document_schema(const Paper& paper);
// The whole stored document: the wrapper {paper, schema} or the bare paper.
[[nodiscard]] json::Value paper_document_value(const Paper& paper);
// The same around `bare`, the paper's stored value already made.
[[nodiscard]] json::Value paper_document_value(const Paper& paper, json::Value bare);
// The stored document's text: `json::to_pretty_text(paper_document_value(paper))`,
// byte for byte, written straight from the paper. Fails only on a text that
// is not UTF-8.
[[nodiscard]] Result<std::string> paper_document_text(const Paper& paper);

// The paper as a command argument, read through paper_from_value.
struct PaperCodec {
  using type = Paper;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct Paper"; }
  [[nodiscard]] Result<Paper> read(const json::Value& v) const { return paper_from_value(v); }
  [[nodiscard]] json::Value to_value(const Paper& p) const { return paper_to_value(p); }
};
inline constexpr PaperCodec paper_argument{};
[[nodiscard]] inline std::string page_type(const PaperCodec&) { return "Paper"; }

}  // namespace ledvik::workpapers
