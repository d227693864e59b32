#include "disclosure/paper_load.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "disclosure/prior_year.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "paper/paper_files.hpp"

namespace ledvik::workpapers::disclosure {

namespace fs = std::filesystem;

namespace {

// Whether anything, even a dangling link, has this name.
bool name_taken(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Moves a damaged paper to its ".corrupt" name, or to a dated free name when
// that is taken. A hard link never replaces a name that appeared meanwhile,
// so no earlier set-aside copy is lost; the paper's own name goes only once
// the copy's name holds it.
Result<void> set_damaged_paper_aside(const fs::path& path) {
  fs::path aside = path;
  aside += ".corrupt";
  if (name_taken(aside)) aside = set_aside_damaged_paper(path, aside.filename().string());
  std::error_code error;
  fs::create_hard_link(path, aside, error);
  if (error) return fail(std::string(disclosure_paper_unusable_message));
  fs::remove(path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(aside, ignored);
    return fail(std::string(disclosure_paper_unusable_message));
  }
  return ok();
}

// What happens to a file at the paper's name that gave no paper: a missing
// one needs nothing, a damaged regular file is moved aside, a folder is left
// for the writer to refuse, anything else (a repeat, a link) stays untouched.
Result<void> clear_unread_paper(const fs::path& path, PaperUnread unread) {
  if (unread == PaperUnread::Missing) return ok();
  if (unread == PaperUnread::RepeatedKey) return fail(std::string(disclosure_paper_unusable_message));
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  if (type == fs::file_type::regular) return set_damaged_paper_aside(path);
  if (type == fs::file_type::directory) return ok();
  return fail(std::string(disclosure_paper_unusable_message));
}

// A new paper from the engagement's facts; an engagement file that is
// missing or does not decode gives the checklist's defaults.
Paper new_paper(const fs::path& folder, std::string_view client_name, std::string_view year_end) {
  Paper paper;
  paper.version = std::string(disclosure_paper_version);
  paper.client_name = std::string(client_name);
  paper.year_end = std::string(year_end);
  paper.bring_prior = true;
  paper.carried_from = std::nullopt;
  if (auto engagement = read_engagement_file(folder / std::string(papers::engagement_document_name));
      engagement && *engagement) {
    paper.framework = (*engagement)->framework;
    paper.preparer_name = (*engagement)->preparer.full_name;
  }
  return paper;
}

}  // namespace

Result<Paper> load_disclosure_paper(const fs::path& papers_root, std::string_view client_name,
                                    std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(papers_root, client_name, year_end));
  PaperReading reading = read_disclosure_paper_json(folder);
  if (reading.paper) return std::move(*reading.paper);
  LEDVIK_TRY_VOID(clear_unread_paper(folder / std::string(disclosure_paper_file), reading.unread));

  Paper paper = new_paper(folder, client_name, year_end);
  carry_prior_year_answers(papers_root, paper);
  LEDVIK_TRY_VOID(save_disclosure_paper(folder, paper));
  return paper;
}

}  // namespace ledvik::workpapers::disclosure
