/*
 * Carries out the home screen's commands as a run of file-system steps that stops at the first
 * failure and hands back its sentence. The commands resolve or check the papers root first, test
 * the request against it, and those that report a root build the record last, after their changes.
 * Creating and deleting take the engagement's locks, do the work in a lambda so that the locks are
 * released on failure too, and only then look at the outcome. The preview finds its folder by the
 * same lookup as deletion but holds no lock, so its list can be out of date when the folder is
 * removed.
 */
#include "engagements/engagement_commands.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "launch/tool_launch.hpp"
#include "ledvik/core/amounts/amount_entry.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/folders/known_folders.hpp"

namespace ledvik::engagement_setup {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t year_end_note_limit = 500;  // Unicode scalar values

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// The first `limit` scalar values of valid UTF-8 text.
std::string first_scalars(std::string_view text, std::size_t limit) {
  // The position moves on by whole decoded sequences, so the cut does not fall inside a character:
  // 600 two-byte characters with a limit of 500 stop at byte 1000. Text shorter than the limit is
  // kept whole.
  std::size_t pos = 0;
  for (std::size_t count = 0; count < limit && pos < text.size(); ++count) {
    pos += text::decode_utf8_at(text, pos).length;
  }
  return std::string(text.substr(0, pos));
}

// Text that does not parse as a date counts as no month end. 2024-02-29 passes because of the leap
// year, and 2025-06-15 does not, June having 30 days.
bool is_month_end(std::string_view iso_date) {
  const auto date = parse_iso(iso_date);
  return date && date->day() == days_in_month(date->year(), date->month());
}

// Words are matched exactly, case included, after trimming: " ifrs " is accepted and "IFRS" is
// refused. The matched word goes into `engagement.json` unchanged.
constexpr std::string_view frameworks[] = {"ifrsForSmes", "ifrs"};
constexpr std::string_view accounting_systems[] = {"businessCentral", "sage", "pastel", "xero", "other"};

template <std::size_t N>
bool is_one_of(std::string_view word, const std::string_view (&words)[N]) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

}  // namespace

// ---- The engagement list reply ----------------------------------------------------

std::string engagement_list_json(const papers::PapersHome& home) {
  // If finish() gives no text the reply becomes an empty object, so the caller still has JSON to
  // pass on.
  json::TextWriter out(json::TextStyle::Compact);
  records::record<papers::PapersHome>.write(out, home);
  return std::move(out).finish().value_or("{}");
}

// ---- The papers folder and the current client --------------------------------------

Result<papers::PapersHome> papers_home_status() {
  // The same folder serves twice, to resolve the root and to report the suggested default, so both
  // follow from one lookup.
  const fs::path documents = platform::documents_folder().value_or(papers::default_papers_parent());
  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(documents));
  LEDVIK_TRY_VOID(papers::probe_folder_writable(root));
  return papers::papers_home_record(root, documents);
}

// The Result carries a refusal and the optional inside it a cancel, so the caller can tell a user
// who changed their mind from a folder that cannot be used.
Result<std::optional<std::string>> picked_folder_text(const std::optional<std::vector<fs::path>>& answer) {
  if (!answer) return std::optional<std::string>();
  if (answer->size() != 1) return fail(std::string(folder_unusable_message));
  const fs::path& folder = answer->front();
  // A path whose name cannot be read as text would be shown, and adopted,
  // as another folder: it is refused rather than changed.
  if (!folder.is_absolute() || !text::is_valid_utf8(folder.native())) return fail(std::string(folder_unusable_message));
  return std::optional<std::string>(folder.native());
}

Result<std::optional<std::string>> pick_papers_folder() {
  platform::OpenDialogOptions options;
  options.title = std::string(folder_picker_title);
  options.directory = true;
  LEDVIK_TRY(auto answer, platform::open_dialog(options));
  return picked_folder_text(answer);
}

Result<papers::PapersHome> set_papers_root(std::string_view path) {
  // Trimming comes before the checks, so " / " is refused as "/" is, and a path of blanks becomes
  // an empty one.
  const fs::path folder(trimmed(path));
  LEDVIK_TRY_VOID(papers::validate_papers_folder(folder));
  // Outside a test session there is no session root and this check is skipped. It stands before
  // the probe and the save, so a folder it refuses is neither probed nor remembered.
  LEDVIK_TRY(auto session_root, core::test_session_root());
  if (session_root) LEDVIK_TRY_VOID(papers::require_test_papers_root(*session_root, folder));
  LEDVIK_TRY_VOID(papers::probe_folder_writable(folder));
  // With one of these variables set the choice is not saved: the adopted folder holds for this
  // reply, and the next status resolves the root afresh.
  if (!papers::first_set_env(papers::legacy_home_variables)) {
    LEDVIK_TRY_VOID(papers::save_papers_root_preference(folder));
  }
  LEDVIK_TRY_VOID(papers::record_current_client(folder, "", ""));
  return papers::papers_home_record(folder, papers::default_papers_parent());
}

Result<void> set_current_client(std::string_view client_name, std::string_view year_end) {
  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(papers::default_papers_parent()));
  // Only two empty strings mean "no client". One empty half goes on to the check below, which runs
  // before anything is recorded, so a refusal leaves the earlier record in place.
  if (client_name.empty() && year_end.empty()) return papers::record_current_client(root, "", "");
  LEDVIK_TRY_VOID(require_engagement_client(root, client_name, year_end));
  return papers::record_current_client(root, client_name, year_end);
}

// ---- Creating ------------------------------------------------------------------------

Result<papers::PapersHome> create_engagement(const CreateEngagementArguments& args, std::string_view prepared_on) {
  const fs::path parent = papers::default_papers_parent();
  // The root is resolved and probed before the form is looked at, so a folder that cannot be
  // written is reported ahead of any mistake in the entries.
  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(parent));
  LEDVIK_TRY_VOID(papers::probe_folder_writable(root));

  const std::string client = trimmed(args.client_name);
  if (client.empty()) return fail(std::string("Please enter the client name."));
  const std::string year_end = trimmed(args.year_end);
  // The shape is tested before the date itself, so that each mistake gets its own sentence:
  // 2025-6-30 is told how to write a date, 2025-06-31 that there is no such day.
  if (!papers::has_iso_date_shape(year_end)) {
    return fail(std::string("Year end must be written YYYY-MM-DD, for example 2025-06-30."));
  }
  if (!papers::is_canonical_date(year_end)) {
    return fail(year_end + " is not a real date. Check the day and month of the year end.");
  }
  std::optional<std::string> confirmation_note;
  if (!is_month_end(year_end)) {
    // A missing answer counts as unconfirmed, the same as false.
    if (args.year_end_confirmed != true) {
      return fail(year_end +
                  " is not a month-end date. Confirm that it is the entity's actual financial year-end before "
                  "continuing.");
    }
    // The note is set even when it is empty, because its presence is what adds the confirmation
    // block to the document further down.
    confirmation_note = first_scalars(trimmed(args.year_end_note.value_or(std::string())), year_end_note_limit);
  }

  LEDVIK_TRY(Decimal overall, parse_decimal_input("overall materiality", args.overall));
  LEDVIK_TRY(Decimal performance, parse_decimal_input("performance materiality", args.performance));
  LEDVIK_TRY(Decimal trivial, parse_decimal_input("clearly trivial materiality", args.clearly_trivial));
  // Equal amounts pass both comparisons: performance may be the same as overall, and clearly
  // trivial the same as performance. Clearly trivial is the one amount that may be zero.
  if (!overall.is_positive()) return fail(std::string("Overall materiality must be greater than zero."));
  if (!performance.is_positive()) return fail(std::string("Performance materiality must be greater than zero."));
  if (performance > overall) return fail(std::string("Performance materiality cannot exceed overall materiality."));
  if (trivial > performance) {
    return fail(std::string("The clearly-trivial threshold cannot exceed performance materiality."));
  }

  const std::string framework = trimmed(args.framework);
  if (!is_one_of(framework, frameworks)) return fail(std::string("Please choose IFRS for SMEs or IFRS."));
  const std::string system = trimmed(args.accounting_system);
  if (!is_one_of(system, accounting_systems)) return fail(std::string("Please choose the accounting system."));

  // Different client names can lead to one folder: "A/B: Co" and "AB Co" both give
  // AB-Co-2025-06-30. The existence check below therefore looks at the folder's file, not at the
  // client name.
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client, year_end));
  // Held from before the existence check until after the write, so two windows creating the same
  // engagement cannot both find it absent.
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_engagement_locks(folder));
  auto written = [&]() -> Result<void> {
    const fs::path file = folder / papers::engagement_document_name;
    struct stat existing {};
    // lstat also finds a link whose target is missing, so anything standing under this name blocks
    // the creation.
    if (::lstat(file.c_str(), &existing) == 0) return fail(std::string(papers::engagement_exists_message));
    std::error_code error;
    // A folder that is already there is no error here, so one without an `engagement.json` is
    // filled and keeps its other files.
    fs::create_directories(folder, error);
    if (error) return fail(std::string(papers::cannot_create_engagement_prefix) + error.message());

    const papers::Preparer preparer = papers::read_preparer(root);
    // The amounts are written from the text entered, put in normal form, while the parsed decimals
    // serve the checks alone: "R 5,800,000" is stored as 5800000 and "174000.50" keeps its cents.
    json::Object document{
        {"accountingSystem", system},
        {"clientName", client},
        {"framework", framework},
        {"materiality", json::Object{{"clearlyTrivial", normalise_amount_text(args.clearly_trivial)},
                                     {"overall", normalise_amount_text(args.overall)},
                                     {"performance", normalise_amount_text(args.performance)},
                                     {"workingPaperRef", "10.60"}}},
        {"preparedOn", std::string(prepared_on)},
        {"preparer", json::Object{{"fullName", preparer.full_name}, {"initials", preparer.initials}}},
        {"revision", 1},
        {"yearEnd", year_end},
    };
    if (confirmation_note) {
      document.emplace("yearEndConfirmation",
                       json::Object{{"confirmedNonMonthEnd", true}, {"note", *confirmation_note}});
    }
    return files::write_json_atomic(file, json::Value(std::move(document)));
  }();
  papers::release_file_locks(locks);
  LEDVIK_TRY_VOID(written);
  return papers::papers_home_record(root, parent);
}

Result<papers::PapersHome> create_engagement(const CreateEngagementArguments& args) {
  return create_engagement(args, papers::today_local_date_text());
}

// ---- Deleting ------------------------------------------------------------------------

namespace {

std::string folder_unreadable(int error) {
  return "That client's folder could not be read: " + std::generic_category().message(error);
}

// Adds every file of the open folder `folder_fd` (which it closes) and of its
// sub-folders to `out`, each named `prefix` plus its path below the folder.
// Entries are looked at without following links, relative to their folder.
Result<void> walk_files(int folder_fd, const std::string& prefix, std::vector<DeletionPreviewFile>& out) {
  // On success the stream owns the descriptor and closedir closes it. On failure it is still open
  // and has to be closed here, after errno is saved, since close may change it.
  DIR* dir = ::fdopendir(folder_fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(folder_fd);
    return fail(folder_unreadable(error));
  }
  const int fd = ::dirfd(dir);
  auto walked = [&]() -> Result<void> {
    for (;;) {
      // readdir returns null both at the end and on an error, and leaves errno alone at the end.
      // It is cleared on every turn because other calls in the loop, such as a failed fstatat, may
      // have set it.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) return fail(folder_unreadable(errno));
        return ok();
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile: skipped
      // Only the shown name is made readable. The system calls go on using the raw entry name,
      // which is the one that finds the file.
      std::string shown = prefix;
      if (text::is_valid_utf8(name)) shown += name;
      else shown += papers::path_text(fs::path(std::string(name)));
      if (S_ISDIR(info.st_mode)) {
        // An entry swapped for a link since the fstatat fails to open because of O_NOFOLLOW. Such
        // a failure ends the whole listing, whereas an entry already gone at the fstatat is passed
        // over.
        const int sub = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return fail(folder_unreadable(errno));
        LEDVIK_TRY_VOID(walk_files(sub, shown + "/", out));
        continue;
      }
      // Folders add nothing of their own, so an empty one does not appear. A link lands here with
      // the length of its target path as its size.
      out.push_back({std::move(shown), static_cast<std::uint64_t>(info.st_size)});
    }
  }();
  ::closedir(dir);
  return walked;
}

}  // namespace

Result<std::vector<DeletionPreviewFile>> list_folder_files(const fs::path& folder) {
  std::vector<DeletionPreviewFile> files;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(folder_unreadable(errno));
  LEDVIK_TRY_VOID(walk_files(fd, std::string(), files));
  // The name settles equal sizes, so the order does not hang on the order readdir gives. It
  // compares bytes, which puts "B.json" before "a.json".
  std::sort(files.begin(), files.end(), [](const DeletionPreviewFile& a, const DeletionPreviewFile& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.name < b.name;
  });
  return files;
}

Result<DeletionPreview> preview_engagement_deletion(std::string_view client_name, std::string_view year_end) {
  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(papers::default_papers_parent()));
  LEDVIK_TRY(fs::path folder, engagement_folder_for(root, client_name, year_end));
  LEDVIK_TRY(auto files, list_folder_files(folder));
  // The client name is given back as asked, so "Acme " keeps its blank. The count and the total
  // must be taken before the list is moved into the preview.
  DeletionPreview preview{std::string(client_name), std::string(year_end), papers::path_text(folder), {}, 0, 0};
  preview.file_count = files.size();
  for (const auto& file : files) preview.total_bytes += file.bytes;
  preview.files = std::move(files);
  return preview;
}

Result<papers::PapersHome> delete_engagement(std::string_view client_name, std::string_view year_end) {
  const fs::path parent = papers::default_papers_parent();
  LEDVIK_TRY(fs::path root, papers::ensure_papers_root(parent));
  // The locks are taken on this path, built from the names. The folder that is removed comes from
  // the lookup.
  LEDVIK_TRY(fs::path named, papers::engagement_folder(root, client_name, year_end));
  // A client that is not there is refused in its own words before any lock.
  if (auto found = engagement_folder_for(root, client_name, year_end); !found) return fail(found.error());
  LEDVIK_TRY(papers::HeldLocks locks, papers::open_existing_engagement_locks(named));
  auto removed = [&]() -> Result<void> {
    // Looked up a second time now that the locks are held, because the folder may have gone or
    // been replaced since the first look.
    LEDVIK_TRY(fs::path folder, engagement_folder_for(root, client_name, year_end));
    std::error_code error;
    fs::remove_all(folder, error);  // links inside are removed as links
    if (error) return fail("That client's folder could not be deleted: " + error.message());
    return ok();
  }();
  papers::release_file_locks(locks);
  LEDVIK_TRY_VOID(removed);
  // The current-client file is left alone even if it names the client just deleted. The reply then
  // leaves that client out, as it is no longer listed.
  return papers::papers_home_record(root, parent);
}

}  // namespace ledvik::engagement_setup
