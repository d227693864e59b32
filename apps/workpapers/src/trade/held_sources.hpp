#pragma once
// The retained age-analysis sources of this window, held by the program so
// that neither the file's bytes nor its reading go back and forth with every
// call. A source reaches the page once (from an import, a load or a save's
// read-back) as its `held` form: its `bytes` replaced by the marker
// "held:<SHA-256 of the source's compact JSON text>" and its reading's
// `records` by their columns (below). The page sends a held source back as
// `{"bytes":"<marker>"}` alone, and the program keeps the source it holds
// under that digest, so the saved paper is the same whatever crossed.
//
//   const HeldPaper paper{"debtors", client, year_end};
//   LEDVIK_TRY(json::Value shown, held_source_for_page(paper, std::move(source)));   // after an import
//   LEDVIK_TRY(std::string reply, paper_for_page(paper, std::move(read_back), ReadBack::opened));
//   LEDVIK_TRY(TradePaperParts parts, paper_parts_from_page(paper, text_from_page)); // before a save's check
//   LEDVIK_TRY(json::Value source, held_source(paper, marker));                     // for a comparison
//
// Columns: a list of values is written as one object, by what its values
// are: all scalars and equal {"same": v}; all objects {"rows": {"keys": the
// distinct member lists in order, "shape": the column of each object's list
// index, "columns": {name: the column of that member's values, in order, of
// the objects that have it}}}; all lists {"lists": {"lengths": the column of
// their lengths, "items": the column of all their items in order}};
// otherwise {"values": [v, ...]}. A reading's `records` become
// {"count": n, "column": the column of the records}.
//
// A held source serves the paper (kind, client, year end) that imported or
// read it, and only that one. It is let go once no open paper refers to it:
// the sources a paper refers to are those of its last read-back (an open or
// a save) and those imported for it since. Opening a paper closes every
// other (the window shows one paper), and an open or a save forgets the
// imports that the read-back paper no longer holds. A source is held as its
// held form with the file's bytes (its records in columns), the form a saved
// paper keeps it in, and made whole again when a comparison needs it. Everything held takes at most
// `held_source_text_limit`; an import beyond it is refused.
//
// A marker is taken only where a source stands in a paper: the paper's
// and each history entry's `source`, a comparison's `prior`, and each
// comparison archive's `current` and `prior` (archives nested in archives
// too). A marker anywhere else is refused and nothing is saved. One source
// may stand in several of those places (an archived copy of the paper holds
// the sources it held): the saved paper keeps it once and refers to it from
// each (trade_paper.hpp), and the page gets its held form once.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "trade/trade_paper.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view held_marker_prefix = "held:";

// What this window holds at most, as the sources' texts.
// As much as one saved paper may hold: a paper the window may save it can also work on.
inline constexpr std::uint64_t held_source_text_limit = 536'870'912;  // 512 MiB

inline constexpr std::string_view held_source_let_go_message =
    "This age analysis is no longer held in this window (it was let go when the paper was opened again, closed or "
    "its analysis replaced). Nothing was saved. Open the paper again, or import the file again.";
inline constexpr std::string_view held_source_other_paper_message =
    "This age analysis was imported for another paper (another client, year end or kind). Nothing was saved. Import "
    "the file again in this paper.";
inline constexpr std::string_view held_source_misplaced_message =
    "A held age analysis was sent in a part of the paper that holds no age analysis. Nothing was saved. Open the "
    "paper again and redo the last change.";
inline constexpr std::string_view held_sources_full_message =
    "This window already holds 512 MB of age analyses, as much as it can. Nothing was imported. Save the paper and "
    "open it again (analyses it no longer holds are let go), or close other papers, then import the file.";
inline constexpr std::string_view held_source_compare_message =
    "An age analysis to compare is no longer held in this window. Nothing was compared. Open the paper again, or "
    "import the file again.";

// The paper a held source serves.
struct HeldPaper {
  std::string kind;
  std::string client;
  std::string year_end;
  auto operator<=>(const HeldPaper&) const = default;
};

// How a paper's read-back changes what it refers to.
enum class ReadBack {
  opened,   // the paper opened in the window: other papers closed, its imports since forgotten
  saved,    // the paper saved: its imports since forgotten
  checked,  // the saved paper read beside the window's own: what it refers to added, nothing forgotten
};

// The values as one column.
[[nodiscard]] json::Value column_of(const json::Array& values);

// A source just imported for `paper` (its `bytes` base64 text) held for it,
// and its held form; refused when the window holds too much already.
[[nodiscard]] Result<json::Value> held_source_for_page(const HeldPaper& paper, json::Value source);

// The source held under a marker for `paper` (its `bytes` base64 text), or
// the sentence saying why there is none.
[[nodiscard]] Result<json::Value> held_source(const HeldPaper& paper, std::string_view marker);

// A paper read from its text (a saved file's) as its parts. A paper saved
// in this form keeps its tables; in one saved before, each source written
// whole where it stands (and each payments file's bytes, base64 text or a
// list of numbers) is kept once and referred to, so the paper opens and is
// saved again in this form. A source that is not sound stays where it
// stood, for the check to refuse.
[[nodiscard]] Result<TradePaperParts> paper_parts(TradePaperText text);

// The page's paper text as its parts: every source sent as its marker
// (alone, or in its whole held form) kept as the source held for `paper`,
// one sent whole as paper_parts() keeps it; refused as the sentences above
// say. Nothing is built past the paper's parts: the size of the paper they
// make is worked out from them (trade_store.hpp).
[[nodiscard]] Result<TradePaperParts> paper_parts_from_page(const HeldPaper& paper, std::string_view text);

// A checked paper for the page, as the members of a reply
// `"paper":<paper>,"sources":{<marker>:<held form>,...}`: every source the
// paper refers to stands as {"bytes": <marker>}, its held form (records in
// columns) given once under `sources`; each payments file's bytes stand as
// base64 text where they are. The sources are held for `paper` as `how` says.
[[nodiscard]] Result<std::string> paper_for_page(const HeldPaper& paper, TradePaperParts parts, ReadBack how);

// What the window holds now: the sources' texts' total size and count.
struct HeldTotals {
  std::uint64_t bytes = 0;
  std::size_t sources = 0;
};
[[nodiscard]] HeldTotals held_totals();

// Every held source let go (a window closed).
void let_go_held_sources();

}  // namespace ledvik::workpapers
