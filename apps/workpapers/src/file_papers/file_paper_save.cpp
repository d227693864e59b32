/*
 * Checks a file paper against its engagement and stores it as indented JSON in the engagement
 * folder. The save first opens what is already there, then tests kind, client, year end, sign-off
 * and size, and only after the last refusal it can foresee does it copy the old file aside and
 * write the new one. The sign-off helpers read members by key and treat a missing or wrongly typed
 * one as not filled in.
 */
#include "file_papers/file_paper_save.hpp"

#include <string>
#include <system_error>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace fs = std::filesystem;

namespace {

// A text member with a character other than white space.
bool filled_in(const json::Value& paper, std::string_view key) {
  const json::Value* member = paper.find(key);
  return member != nullptr && member->is_text() && !text::is_blank(*member->as_text());
}

// Exact comparison: letter case and trailing spaces count, so "Acme Trading " is another client.
bool text_equals(const json::Value& paper, std::string_view key, std::string_view expected) {
  const json::Value* member = paper.find(key);
  return member != nullptr && member->is_text() && *member->as_text() == expected;
}

// A missing list, or one that is not an array, is not taken as empty.
bool no_blockers(const json::Value& paper) {
  const json::Value* blockers = paper.find("blockers");
  const json::Array* listed = blockers == nullptr ? nullptr : blockers->as_array();
  return listed != nullptr && listed->empty();
}

// The order decides which message is seen: a reviewer without a preparer comes first, names next,
// blockers last. An unsigned paper passes with blockers and without names.
Result<void> check_sign_off(const json::Value& paper, const FilePaperKind& kind) {
  const bool preparer_signed = filled_in(paper, "preparerSignedAt");
  const bool reviewer_signed = filled_in(paper, "reviewerSignedAt");
  if (reviewer_signed && !preparer_signed) return fail(std::string("The reviewer signs only after the preparer."));
  if (!preparer_signed) return ok();
  if (!filled_in(paper, "preparerName")) return fail(std::string("Enter the preparer's name before sign-off."));
  if (reviewer_signed && !filled_in(paper, "reviewerName")) {
    return fail(std::string("Enter the reviewer's name before the reviewer signs."));
  }
  if (!no_blockers(paper)) return fail("A signed " + std::string(kind.name) + " cannot still list blockers.");
  return ok();
}

// Keeps the file about to be replaced beside it; a copy that fails is let go.
void keep_previous(const fs::path& target) {
  std::error_code ec;
  // Looks at the name itself without following a link, so a link is not copied, and a first save
  // has nothing to keep.
  if (!fs::is_regular_file(fs::symlink_status(target, ec))) return;
  fs::path backup = target;
  backup += ".bak";
  fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

Result<json::Value> save_file_paper(const fs::path& papers_root, std::string_view client_name,
                                    std::string_view year_end, const json::Value& paper, const FilePaperKind& kind) {
  // Must come first: an unreadable saved paper ends the save here, before anything is replaced.
  LEDVIK_TRY(FilePaperOpening opening, open_file_paper(papers_root, client_name, year_end, kind));
  const std::string name(kind.name);
  if (!matches_file_paper_kind(paper, kind)) return fail("This is not " + std::string(kind.article_name) + ".");
  if (!text_equals(paper, "client", opening.client_name) || !text_equals(paper, "yearEnd", opening.year_end)) {
    return fail("This " + name + " belongs to a different client or year.");
  }
  LEDVIK_TRY_VOID(check_sign_off(paper, kind));

  auto text = write_json_indented(paper);
  if (!text) return fail("The " + name + " could not be written.");
  if (text->size() > file_paper_save_limit) return fail("The " + name + " is too large to save.");

  auto folder = papers::engagement_folder(papers_root, client_name, year_end);
  if (!folder) return fail(folder.error());
  const fs::path target = *folder / std::string(kind.file_name);
  // Has to run before the write, or the backup would hold the new text.
  keep_previous(target);
  LEDVIK_TRY_VOID(files::write_file_atomic(target, *text));
  return paper;
}

}  // namespace ledvik::workpapers
