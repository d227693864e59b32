#pragma once
// The retained age-analysis sources of this window, held by the program so
// that neither the file's bytes nor its reading go back and forth with every
// call. A source reaches the page once (from an import, a load or a save's
// read-back) as its `held` form: its `bytes` replaced by the marker
// "held:<SHA-256 of the source's compact JSON text>" and its reading's
// `records` by their columns (below). The page sends a held source back as
// `{"bytes":"<marker>"}` alone, and the program puts the source it holds in
// its place, so the saved paper is the same whatever crossed.
//
//   LEDVIK_TRY(json::Value shown, held_source_for_page(std::move(source)));   // after an import
//   LEDVIK_TRY(std::string reply, paper_for_page(std::move(read_back)));      // a load's or save's paper
//   std::string whole = paper_from_page(text_from_page);                      // before a save's check
//   std::optional<json::Value> source = held_source(marker);                  // for a comparison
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
// Sources are held for the life of the program (one window), each text once.

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "trade/trade_paper.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view held_marker_prefix = "held:";

// The values as one column.
[[nodiscard]] json::Value column_of(const json::Array& values);

// A retained source (its `bytes` base64 text) held, and its held form.
[[nodiscard]] Result<json::Value> held_source_for_page(json::Value source);

// The source held under a marker (its `bytes` base64 text), or none.
[[nodiscard]] std::optional<json::Value> held_source(std::string_view marker);

// A checked paper as compact JSON text with every retained source (every
// object with a member `bytes` that holds bytes) in its held form.
[[nodiscard]] Result<std::string> paper_for_page(TradePaperText paper);

// The page's paper text with every object whose `bytes` is the marker of a
// source this program holds (sent as the marker alone, or whole) replaced by
// that source's text. A marker this program does not hold stays, and the
// paper's check refuses it ("Missing source bytes.").
[[nodiscard]] std::string paper_from_page(std::string_view text);

}  // namespace ledvik::workpapers
