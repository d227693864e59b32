/*
 * Writes printable sheets to disk, turns them into PDFs with a headless browser and hands the
 * result to the desktop's opener. Rendering and plain opening share the same first steps (check,
 * folder, HTML file) and run on the blocking pool; saving asks for a path first and works on the
 * caller's thread. A render tries the candidate browsers in turn within one profile folder, and
 * judges each by the PDF it leaves behind, not by its exit status. File names for the HTML and the
 * PDF come from the same cleaning of the suggested name.
 */
#include "printing/sheet_printing.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "storage/state_files.hpp"

namespace ledvik::fuel_register {

namespace fs = std::filesystem;

namespace {

// Besides the listed signs this refuses the control characters: 0 to 31, and 127 to 159, which
// takes in DEL and the C1 range such as U+0085.
bool is_refused_in_file_name(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      return c < 32 || (c >= 127 && c <= 159);
  }
}

// Replaces whatever the file held. The flush comes before the last check because a full disk may
// show only when the buffered bytes are written out, and the stream's destructor would drop that
// error. EIO stands in when the stream failed without setting errno.
Result<void> write_print_file(const fs::path& file, std::string_view html) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(html.data(), static_cast<std::streamsize>(html.size()));
  if (out) out.flush();
  if (!out) return fail("Cannot write print file: " + std::string(std::strerror(errno != 0 ? errno : EIO)));
  return ok();
}

Result<void> open_preview(const fs::path& file, const PrintSettings& settings) {
  auto opened = platform::open_file(file, settings.handler);
  if (!opened) return fail("Cannot open print preview: " + opened.error());
  return ok();
}

// Steps shared by the two commands that write into the prints folder: the
// check, the folder and the HTML file. Gives the HTML file's path.
Result<fs::path> write_into_prints(const fs::path& data_dir, std::string_view html, std::string_view suggested_name) {
  // The check comes before the folder is made, so blank HTML leaves nothing on disk.
  LEDVIK_TRY_VOID(check_print_html(html));
  const fs::path prints = data_dir / prints_folder_name;
  std::error_code error;
  fs::create_directories(prints, error);
  if (error) return fail("Cannot create prints folder: " + error.message());
  const fs::path file = prints / sheet_file_name(suggested_name, "html");
  LEDVIK_TRY_VOID(write_print_file(file, html));
  return file;
}

// Removes the profile folder when the render ends, whatever its outcome.
struct ProfileFolder {
  // Owns the folder at this path. Copying is ruled out because the copy's destructor would delete
  // the folder while the other still uses it.
  fs::path path;
  explicit ProfileFolder(fs::path folder) : path(std::move(folder)) {}
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;
  ~ProfileFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Gives nullopt when the old PDF is gone, so that whatever appears later counts as new. If it
// could not be removed, its write time becomes the mark to beat. symlink_status looks at the link
// itself, so a dangling link counts as still there; its time cannot be read, and the earliest
// possible time is returned so that a later write still passes.
PdfBefore clear_old_pdf(const fs::path& pdf) {
  std::error_code ignored;
  fs::remove(pdf, ignored);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(pdf, error))) return std::nullopt;
  auto time = fs::last_write_time(pdf, error);
  if (error) return fs::file_time_type::min();
  return time;
}

// One browser's try: empty when it wrote the PDF, else the line to record.
std::optional<std::string> try_browser(const std::string& candidate, const fs::path& profile, const fs::path& pdf,
                                       const fs::path& html, const PrintSettings& settings) {
  // Must run before the browser starts, or the new PDF could be deleted or taken for the old one.
  const PdfBefore before = clear_old_pdf(pdf);
  platform::ChildSpec spec;
  spec.program = candidate;
  spec.args = pdf_browser_arguments(profile, pdf, html);
  // Ending a browser that hangs ends the helper processes it started too.
  spec.new_process_group = true;
  auto child = platform::start_child(spec);
  if (!child) return candidate + ": could not start (" + child.error() + ")";
  auto status = child->wait_for(settings.finish_limit);
  // Waiting itself failed, so the browser may still be running. It is killed and waited on before
  // returning, because the next candidate uses the same profile folder and PDF path.
  if (!status) {
    (void)child->kill();
    (void)child->wait_for(std::nullopt);
    return candidate + ": could not be waited on (" + status.error() + ")";
  }
  // An empty status means the time limit passed with the browser still running.
  if (!status->has_value()) {
    (void)child->kill();
    (void)child->wait_for(std::nullopt);
    // Cut to whole seconds: 60'000 ms reads "60 seconds", and 200 ms reads "0 seconds".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.finish_limit).count();
    return candidate + ": did not finish within " + std::to_string(seconds) + " seconds";
  }
  // The exit status is not looked at. A browser that ends with 1 but wrote a good PDF succeeds,
  // and one that ends with 0 and wrote nothing fails.
  if (!wait_for_new_pdf(pdf, before, settings)) return candidate + ": produced no readable PDF";
  return std::nullopt;
}

}  // namespace

// Made on the first call and shared from then on. Callers get a reference, so a change made
// through it holds for later prints until it is put back.
PrintSettings& print_settings() {
  static PrintSettings settings;
  return settings;
}

// Splits the name at refused characters and white space and joins the pieces with single spaces.
// "Week: 28 / Tank?.HTML" becomes "Week 28 Tank .HTML"; for "html" the ending is cut and the space
// before it trimmed, giving "Week 28 Tank", while for "pdf" the ".HTML" stays.
std::string sanitise_file_stem(std::string_view suggested_name, std::string_view extension, std::string_view fallback) {
  std::string joined;
  std::string piece;
  // Does nothing for an empty piece, so a run of separators, or one at either end, adds no extra
  // space.
  const auto end_piece = [&] {
    if (piece.empty()) return;
    if (!joined.empty()) joined += ' ';
    joined += piece;
    piece.clear();
  };
  for (std::size_t pos = 0; pos < suggested_name.size();) {
    const text::Decoded d = text::decode_utf8_at(suggested_name, pos);
    const std::string_view bytes = suggested_name.substr(pos, d.length);
    pos += d.length;
    // Bytes that do not decode to a code point are kept as they are rather than treated as
    // separators.
    if (d.code_point && (is_refused_in_file_name(*d.code_point) || text::is_white_space(*d.code_point))) {
      end_piece();
    } else {
      piece += bytes;
    }
  }
  end_piece();
  const std::string lower = "." + text::ascii_lower(extension);
  const std::string upper = "." + text::ascii_upper(extension);
  // Just the all-lower and all-upper spellings are cut, so "sheet.Html" keeps its ending. Changing
  // ASCII case keeps the length, so the size of the lower form serves for both.
  if (joined.ends_with(lower) || joined.ends_with(upper)) joined.resize(joined.size() - lower.size());
  std::string stem(text::trim_white_space(joined));
  // Reached by a blank name, and by one such as "<>|.html" of which nothing but the ending was
  // left.
  if (stem.empty()) stem = fallback;
  return stem;
}

std::string sheet_file_name(std::string_view suggested_name, std::string_view extension) {
  return sanitise_file_stem(suggested_name, extension) + "." + std::string(extension);
}

std::vector<std::string> pdf_browser_candidates() {
  // The value is returned whole as one program, not split at spaces, so a path such as "/opt/my
  // browser" works.
  if (auto chosen = platform::env_text("LEDVIK_PDF_BROWSER"); chosen && !text::is_blank(*chosen)) {
    return {*chosen};
  }
  return {"microsoft-edge", "google-chrome", "chromium"};
}

std::string print_file_url(const fs::path& file) {
  std::string text = path_text(file);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return (text.starts_with('/') ? "file://" : "file:///") + text;
}

// Each path is joined to its flag in a single argument, so spaces in it need no quoting. The
// page's address comes last.
std::vector<std::string> pdf_browser_arguments(const fs::path& profile, const fs::path& pdf, const fs::path& html) {
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--no-pdf-header-footer",
                                   "--user-data-dir=" + path_text(profile),
                                   "--print-to-pdf=" + path_text(pdf),
                                   print_file_url(html)};
  // The browser refuses to start its sandbox as root.
  if (::geteuid() == 0) args.insert(args.begin() + 3, "--no-sandbox");
  return args;
}

// Looks first and checks the deadline afterwards. The first good look can only record a size, so
// success takes at least two looks, one poll apart; this keeps a PDF that is still being written
// from being opened half done.
bool wait_for_new_pdf(const fs::path& pdf, const PdfBefore& before, const PrintSettings& settings) {
  const auto deadline = std::chrono::steady_clock::now() + settings.appear_limit;
  std::uintmax_t last_size = 0;  // 0: no counted poll yet (a counted size is above 0)
  while (true) {
    std::error_code error;
    const bool there = fs::is_regular_file(pdf, error);
    const auto time = there ? fs::last_write_time(pdf, error) : fs::file_time_type{};
    // Without a `before`, any regular file will do. With one, the time must be strictly later, so
    // an untouched old PDF never passes.
    if (there && !error && (!before || time > *before)) {
      std::ifstream in(pdf, std::ios::binary);
      char head[5] = {};
      const bool is_pdf = in.read(head, 5) && std::string_view(head, 5) == "%PDF-";
      const std::uintmax_t size = fs::file_size(pdf, error);
      if (is_pdf && !error && size > 0) {
        if (size == last_size) return true;
        last_size = size;
      } else {
        // Contents that are not yet a PDF start the count again, so the two equal sizes must both
        // come from good looks.
        last_size = 0;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(settings.poll);
  }
}

Result<void> check_print_html(std::string_view html) {
  if (text::is_blank(html)) return fail("Print HTML was empty.");
  return ok();
}

namespace {

Result<std::string> render_on_pool(const fs::path& data_dir, std::string_view html, std::string_view suggested_name,
                                   const PrintSettings& settings) {
  LEDVIK_TRY(fs::path html_file, write_into_prints(data_dir, html, suggested_name));
  const fs::path prints = html_file.parent_path();
  const fs::path pdf = prints / sheet_file_name(suggested_name, "pdf");
  // Set up before the folder is made, so the early returns below also remove it. The remove_all
  // that follows clears what a render cut short may have left, so the browser starts with an empty
  // profile.
  const ProfileFolder profile(prints / render_profile_name);
  std::error_code ignored;
  fs::remove_all(profile.path, ignored);
  std::error_code error;
  fs::create_directories(profile.path, error);
  if (error) return fail("Cannot create the render workspace: " + error.message());

  std::string tried;
  bool rendered = false;
  // The first browser to deliver ends the loop. The reasons of those before it are reported only
  // if all fail, joined with " | ".
  for (const std::string& candidate : pdf_browser_candidates()) {
    auto failure = try_browser(candidate, profile.path, pdf, html_file, settings);
    if (!failure) {
      rendered = true;
      break;
    }
    if (!tried.empty()) tried += " | ";
    tried += *failure;
  }
  if (!rendered) return fail("No browser on this machine could render the sheet to PDF. Tried: " + tried);
  // If the opener fails the call answers with an error, though the finished PDF stays in the
  // prints folder.
  LEDVIK_TRY_VOID(open_preview(pdf, settings));
  return path_text(pdf);
}

Result<std::string> open_on_pool(const fs::path& data_dir, std::string_view html, std::string_view suggested_name,
                                 const PrintSettings& settings) {
  LEDVIK_TRY(fs::path html_file, write_into_prints(data_dir, html, suggested_name));
  LEDVIK_TRY_VOID(open_preview(html_file, settings));
  return path_text(html_file);
}

}  // namespace

Result<std::string> render_sheet_pdf(const fs::path& data_dir, std::string_view html, std::string_view suggested_name,
                                     const PrintSettings& settings) {
  // The work holds the arguments by reference, so they must stay alive until it has ended.
  return print_work_or_stopped([&] { return render_on_pool(data_dir, html, suggested_name, settings); },
                               render_stopped_message);
}

Result<std::string> open_sheet_print_html(const fs::path& data_dir, std::string_view html,
                                          std::string_view suggested_name, const PrintSettings& settings) {
  return print_work_or_stopped([&] { return open_on_pool(data_dir, html, suggested_name, settings); },
                               open_print_stopped_message);
}

// Checks the HTML before the dialog, so the user is not asked where to save an empty sheet. A
// cancel is a success holding nullopt, distinct from a dialog that failed. The prints folder is
// not used here; the file goes where the user chose.
Result<std::optional<std::string>> save_sheet_print_html(std::string_view html, std::string_view suggested_name,
                                                         const PrintSettings& settings) {
  LEDVIK_TRY_VOID(check_print_html(html));
  platform::SaveDialogOptions options;
  options.title = "Save weekly sheet for print / PDF";
  options.default_path = fs::path(sheet_file_name(suggested_name, "html"));
  options.filters = {{"HTML", {"html"}}};
  auto chosen = platform::save_dialog(options);
  if (!chosen) return fail(chosen.error());
  if (!chosen->has_value()) return std::optional<std::string>();
  const fs::path file = **chosen;
  // A relative path would be resolved against the process's working folder, so it is refused
  // before anything is written.
  if (!file.is_absolute()) return fail("Invalid save path.");
  LEDVIK_TRY_VOID(write_print_file(file, html));
  LEDVIK_TRY_VOID(open_preview(file, settings));
  return std::optional<std::string>(path_text(file));
}

}  // namespace ledvik::fuel_register
