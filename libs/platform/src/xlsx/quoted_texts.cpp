/*
 * Rewrites a finished xlsx package so that text cells reading like formulas carry the quotePrefix
 * format, which marks them as plain text for a spreadsheet program. quote_formula_like_texts goes
 * through the zip entries once, noting which shared strings look like formulas and where the
 * styles and sheets are, then has quoted_sheet point the cells concerned at quoted formats.
 * QuotedFormats makes those formats as they are asked for, so the styles part is written out only
 * after the last sheet. The XML is searched as text, without a parser. A package that needs
 * nothing is returned as it came.
 */
#include "ledvik/platform/xlsx/memory_workbook.hpp"

#include <zip.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"

namespace ledvik::platform::xlsx {
namespace {

constexpr std::string_view strings_part = "xl/sharedStrings.xml";
constexpr std::string_view styles_part = "xl/styles.xml";

// The package may also keep files in folders below this one, such as _rels; a further slash in the
// name rules those out.
bool is_sheet_part(std::string_view name) {
  constexpr std::string_view folder = "xl/worksheets/";
  if (!name.starts_with(folder) || !name.ends_with(".xml")) return false;
  return name.substr(folder.size()).find('/') == std::string_view::npos;
}

// The text with its character references read.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t end = text.find(';', i);
    // An & that no ; follows starts no reference; the rest is taken as it stands.
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::uint32_t code = 0;
    bool known = true;
    if (name == "amp") {
      code = '&';
    } else if (name == "lt") {
      code = '<';
    } else if (name == "gt") {
      code = '>';
    } else if (name == "quot") {
      code = '"';
    } else if (name == "apos") {
      code = '\'';
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      // Works out the number digit by digit: "#61" gives 6 * 10 + 1 = 61 and "#x3D" gives 3 * 16 +
      // 13 = 61, both the sign =. Without this, a formula sign written as a reference would go
      // unseen.
      for (char c : name.substr(hex ? 2 : 1)) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        // Stopping once the code is past U+10FFFF keeps the 32-bit multiplication from wrapping,
        // however many digits follow.
        if (digit < 0 || code > 0x10FFFF) {
          known = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      }
    } else {
      known = false;
    }
    if (!known || code > 0x10FFFF) {
      out.append(text.substr(i, end - i + 1));
    } else {
      text::append_utf8(out, code);
    }
    i = end + 1;
  }
  return out;
}

// The text of a string item (a shared string or a cell's inline string):
// its <t> runs joined.
std::string item_text(std::string_view xml) {
  std::string text;
  for (std::size_t at = xml.find("<t"); at != std::string_view::npos; at = xml.find("<t", at)) {
    const std::size_t open_end = xml.find('>', at);
    if (open_end == std::string_view::npos) break;
    // The search for <t also finds longer names that begin with t, so the next character must end
    // the name. It can be read without a check, as a > was found at or after it.
    const char after = xml[at + 2];
    if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r') {
      at = open_end;
      continue;
    }
    // A self-closed <t .../> holds no text; taken as open, it would swallow the markup up to a
    // later </t>.
    if (xml[open_end - 1] == '/') {
      at = open_end;
      continue;
    }
    const std::size_t close = xml.find("</t>", open_end);
    if (close == std::string_view::npos) break;
    text += xml_text(xml.substr(open_end + 1, close - open_end - 1));
    at = close + 4;
  }
  return text;
}

// The value of attribute `name` in a start tag's attributes, or none.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
  for (std::size_t at = attributes.find(name); at != std::string_view::npos; at = attributes.find(name, at + 1)) {
    // A match counts only as a whole name, after white space and before = and a quote. In r="A1"
    // t="s", a search for s passes over the s in quotes, since a quote stands before it.
    const bool starts = at > 0 && (attributes[at - 1] == ' ' || attributes[at - 1] == '\t' ||
                                   attributes[at - 1] == '\n' || attributes[at - 1] == '\r');
    const std::size_t quote = at + name.size() + 1;
    if (!starts || quote >= attributes.size() || attributes[at + name.size()] != '=' ||
        (attributes[quote] != '"' && attributes[quote] != '\'')) {
      continue;
    }
    const std::size_t end = attributes.find(attributes[quote], quote + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return attributes.substr(quote + 1, end - quote - 1);
  }
  return std::nullopt;
}

std::optional<std::size_t> number_of(std::string_view digits) {
  // Nine digits at most, so n stays below 1000000000 and cannot overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// The cell formats of a styles part, each made once with the quote prefix
// as asked for.
class QuotedFormats {
 public:
  static std::optional<QuotedFormats> of(std::string_view xml) {
    const std::size_t open = xml.find("<cellXfs");
    // Does not match <cellStyleXfs, a separate list that cells do not number into.
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t open_end = xml.find('>', open);
    const std::size_t close = xml.find("</cellXfs>", open);
    if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end) return std::nullopt;
    QuotedFormats out;
    out.head_ = std::string(xml.substr(0, open));
    out.tail_ = std::string(xml.substr(close + 10));
    const std::string_view body = xml.substr(open_end + 1, close - open_end - 1);
    for (std::size_t at = body.find("<xf"); at != std::string_view::npos; at = body.find("<xf", at)) {
      const std::size_t tag_end = body.find('>', at);
      if (tag_end == std::string_view::npos) return std::nullopt;
      std::size_t end = tag_end + 1;
      // A format is either one self-closed tag or runs to </xf> with children such as an
      // alignment; both are kept whole and in order, since cells refer to formats by position.
      if (body[tag_end - 1] != '/') {
        const std::size_t closing = body.find("</xf>", tag_end);
        if (closing == std::string_view::npos) return std::nullopt;
        end = closing + 5;
      }
      out.formats_.emplace_back(body.substr(at, end - at));
      at = end;
    }
    return out;
  }

  // The number of format `id` with the quote prefix.
  std::size_t quoted(std::size_t id) {
    // A number the list lacks is given back as it is.
    if (id >= formats_.size()) return id;
    const std::string& format = formats_[id];
    const std::string_view tag = std::string_view(format).substr(0, format.find('>'));
    if (attribute(tag, "quotePrefix") == "1") return id;
    // The copy's number is the list's length before it is added: with 5 formats, the first quoted
    // one becomes 5. A later call with the same id finds that number again and adds nothing.
    auto [found, added] = quoted_.try_emplace(id, formats_.size());
    // The original stays in place, as cells with other texts may use it; the copy takes over
    // whatever followed <xf.
    if (added) formats_.push_back("<xf quotePrefix=\"1\"" + format.substr(3));
    return found->second;
  }

  [[nodiscard]] bool changed() const { return !quoted_.empty(); }

  [[nodiscard]] std::string xml() const {
    std::string out = head_ + "<cellXfs count=\"" + std::to_string(formats_.size()) + "\">";
    for (const std::string& format : formats_) out += format;
    return out + "</cellXfs>" + tail_;
  }

 private:
  std::string head_;
  std::string tail_;
  std::vector<std::string> formats_;
  std::map<std::size_t, std::size_t> quoted_;
};

// The sheet with each text cell that reads like a formula given a quoted
// format; none when no cell needs one (or the styles part cannot be read).
std::optional<std::string> quoted_sheet(std::string_view xml, const std::vector<bool>& shared,
                                        std::optional<QuotedFormats>& formats) {
  std::string out;
  std::size_t copied = 0;
  bool touched = false;
  for (std::size_t at = xml.find("<c"); at != std::string_view::npos; at = xml.find("<c", at + 2)) {
    const char after = at + 2 < xml.size() ? xml[at + 2] : '\0';
    // Passes over other elements that start with c, such as <cols> and <col>.
    if (after != ' ' && after != '>' && after != '/') continue;
    const std::size_t tag_end = xml.find('>', at);
    if (tag_end == std::string_view::npos) break;
    if (xml[tag_end - 1] == '/') continue;  // an empty cell
    const std::string_view attributes = xml.substr(at + 2, tag_end - at - 2);
    const std::size_t close = xml.find("</c>", tag_end);
    if (close == std::string_view::npos) break;
    const std::string_view body = xml.substr(tag_end + 1, close - tag_end - 1);
    const std::optional<std::string_view> type = attribute(attributes, "t");
    bool formula_like = false;
    if (type == "s") {
      const std::size_t v = body.find("<v>");
      const std::size_t v_end = body.find("</v>");
      if (v != std::string_view::npos && v_end != std::string_view::npos && v_end > v) {
        const auto index = number_of(body.substr(v + 3, v_end - v - 3));
        formula_like = index && *index < shared.size() && shared[*index];
      }
    } else if (type == "inlineStr") {
      formula_like = looks_like_formula(item_text(body));
    }
    if (!formula_like || !formats) continue;
    const std::optional<std::string_view> style = attribute(attributes, "s");
    // A cell without a style, or with one that is no number, is counted as using format 0.
    const std::size_t quoted = formats->quoted(style ? number_of(*style).value_or(0) : 0);
    std::string marked;
    if (style) {
      const std::size_t value_at = static_cast<std::size_t>(style->data() - attributes.data());
      // Swaps the number alone: with format 2 quoted as 5, r="A1" s="2" t="s" becomes r="A1" s="5"
      // t="s".
      marked = std::string(attributes.substr(0, value_at)) + std::to_string(quoted) +
               std::string(attributes.substr(value_at + style->size()));
    } else {
      marked = std::string(attributes) + " s=\"" + std::to_string(quoted) + "\"";
    }
    // Copies up to and including <c, then the new attributes; `copied` is left at the >, so the
    // cell's body goes out with the next copy.
    out.append(xml.substr(copied, at + 2 - copied));
    out += marked;
    copied = tag_end;
    touched = true;
    at = close;
  }
  if (!touched) return std::nullopt;
  out.append(xml.substr(copied));
  return out;
}

Result<std::string> read_entry(const ZipArchive& archive, std::size_t index) {
  LEDVIK_TRY(ZipEntryReader reader, archive.open_entry(index));
  std::string data;
  char buffer[65536];
  for (;;) {
    LEDVIK_TRY(std::size_t got, reader.read(buffer, sizeof buffer));
    if (got == 0) break;
    data.append(buffer, got);
  }
  return data;
}

// The package with the named entries' data replaced, every other entry as
// it was.
Result<std::string> replaced_entries(const std::string& package, const std::map<std::string, std::string>& changed) {
  zip_error_t error;
  zip_error_init(&error);
  // Takes the error's text before freeing the error, so it is called once, right before returning.
  auto failed = [&](const char* what) {
    std::string text = std::string(what) + zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("cannot mark the workbook's formula-like texts: " + text);
  };
  // The 0 leaves the memory with the caller: libzip uses the package and the texts in `changed`
  // where they are, so both must last until the result is read.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (source == nullptr) return failed("");
  zip_t* archive = zip_open_from_source(source, 0, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    return failed("");
  }
  // The open archive owns the source and zip_close lets go of it; the extra hold keeps it for
  // reading the new package below.
  zip_source_keep(source);
  for (const auto& [name, data] : changed) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    zip_source_t* part = index < 0 ? nullptr : zip_source_buffer(archive, data.data(), data.size(), 0);
    if (part == nullptr || zip_file_replace(archive, static_cast<zip_uint64_t>(index), part, 0) < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) < 0) {
      if (part != nullptr) zip_source_free(part);
      zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
      zip_discard(archive);
      zip_source_free(source);
      return failed("");
    }
  }
  // The replacements are carried out here; on failure the archive is still open and must be
  // discarded.
  if (zip_close(archive) < 0) {
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
    zip_discard(archive);
    zip_source_free(source);
    return failed("");
  }
  std::string out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) < 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source) < 0) {
    zip_source_free(source);
    return failed("");
  }
  out.resize(stat.size);
  const zip_int64_t got = zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  zip_source_free(source);
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) return failed("");
  zip_error_fini(&error);
  return out;
}

}  // namespace

bool looks_like_formula(std::string_view text) {
  // White space is cut first, so " =1" counts. A text such as "-5" counts too; marking changes its
  // cell's format, not its text.
  const std::string_view trimmed = text::trim_white_space(text);
  return !trimmed.empty() && (trimmed[0] == '=' || trimmed[0] == '+' || trimmed[0] == '-' || trimmed[0] == '@');
}

Result<std::string> quote_formula_like_texts(std::string package) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
  LEDVIK_TRY(ZipArchive archive, ZipArchive::open(bytes));
  std::vector<bool> shared;
  bool strings_present = false;
  std::optional<std::size_t> styles_at;
  std::vector<std::pair<std::string, std::size_t>> sheets;
  for (std::size_t i = 0; i < archive.entry_count(); ++i) {
    LEDVIK_TRY(ZipEntryInfo info, archive.entry(i));
    if (info.name == strings_part) {
      strings_present = true;
      LEDVIK_TRY(std::string xml, read_entry(archive, i));
      const std::string_view view(xml);
      for (std::size_t at = view.find("<si"); at != std::string_view::npos; at = view.find("<si", at + 3)) {
        const std::size_t tag_end = view.find('>', at);
        if (tag_end == std::string_view::npos) break;
        if (view[tag_end - 1] == '/') {
          // An empty item still takes a place: cells name shared strings by position, and leaving
          // one out would shift the rest.
          shared.push_back(false);
          continue;
        }
        const std::size_t close = view.find("</si>", tag_end);
        if (close == std::string_view::npos) break;
        shared.push_back(looks_like_formula(item_text(view.substr(tag_end + 1, close - tag_end - 1))));
        at = close;
      }
    } else if (info.name == styles_part) {
      styles_at = i;
    } else if (is_sheet_part(info.name)) {
      // Read later, as the entries may come in any order and a sheet can be judged only once the
      // shared strings are known.
      sheets.emplace_back(info.name, i);
    }
  }
  bool any_shared = false;
  for (bool b : shared) any_shared = any_shared || b;
  // The writer keeps every text of a workbook as a shared string, or (in
  // its constant-memory mode, without a shared strings part) every text in
  // its cell: with shared strings none of which reads like a formula, no
  // sheet needs reading.
  if (strings_present && !any_shared) return package;
  std::optional<QuotedFormats> formats;
  if (styles_at) {
    LEDVIK_TRY(std::string xml, read_entry(archive, *styles_at));
    formats = QuotedFormats::of(xml);
  }
  std::map<std::string, std::string> changed;
  for (const auto& [name, index] : sheets) {
    LEDVIK_TRY(std::string xml, read_entry(archive, index));
    // With no formula-like shared string, only inline texts can need a mark, so a sheet without
    // them is skipped.
    if (!any_shared && xml.find("t=\"inlineStr\"") == std::string::npos) continue;
    if (auto quoted = quoted_sheet(xml, shared, formats)) changed.emplace(name, std::move(*quoted));
  }
  // Nothing was added when the cells found had the quote prefix already; the package then goes
  // back unchanged.
  if (changed.empty() || !formats || !formats->changed()) return package;
  // Goes in together with the sheets, whose cells now name formats that only this styles part has.
  changed.emplace(std::string(styles_part), formats->xml());
  return replaced_entries(package, changed);
}

}  // namespace ledvik::platform::xlsx
