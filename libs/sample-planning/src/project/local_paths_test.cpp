/*
 * Runs the path checks against a real temporary folder holding ordinary files, links, folders and
 * pipes, and compares exact codes and messages. The first test needs no files, because that check
 * reads text alone; the others share a fixture that builds the tree anew for each test. Most tests
 * walk a table in which an empty or null code marks a path that must pass. The system's own error
 * texts are part of some expected messages, so those rows rely on the wording strerror gives.
 */
#include "ledvik/sample_planning/project/local_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The passing rows mark the limits of the rule: "." and doubled slashes are dropped as components,
// and "..b.xlsx" merely starts with two dots. "./book.xlsx" fails because its first character is
// not a slash.
TEST(LocalPaths, RequireAnAbsolutePathWithoutParentComponents) {
  struct Case {
    const char* path;
    const char* code;  // nullptr: passes
  };
  const Case cases[] = {
      {"book.xlsx", "AUDIT_EXPORT_PATH_MUST_BE_ABSOLUTE"},
      {"", "AUDIT_EXPORT_PATH_MUST_BE_ABSOLUTE"},
      {"./book.xlsx", "AUDIT_EXPORT_PATH_MUST_BE_ABSOLUTE"},
      {"/a/../b.xlsx", "AUDIT_EXPORT_PATH_TRAVERSAL_REJECTED"},
      {"/a/b/..", "AUDIT_EXPORT_PATH_TRAVERSAL_REJECTED"},
      {"/a/./b.xlsx", nullptr},
      {"/a//b.xlsx", nullptr},
      {"/a/..b.xlsx", nullptr},
  };
  for (const Case& c : cases) {
    // Names the path in any failure below, since all rows share the same assertions.
    SCOPED_TRACE(c.path);
    auto checked = require_absolute_local_path(c.path, "EXPORT");
    if (c.code == nullptr) {
      EXPECT_TRUE(checked);
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, c.code);
    // The table holds no message column; the end of the code selects which of the two texts is
    // expected.
    EXPECT_EQ(checked.error().message, std::string(c.code).ends_with("ABSOLUTE")
                                           ? "Choose an absolute local file path."
                                           : "Local file paths must not contain traversal components.");
    EXPECT_TRUE(checked.error().issues.empty());
  }
}

// Every test gets its own tree: "books" with files of several extensions, "linked" as a link to
// that folder, and inside "books" a link, a folder and a pipe whose names all end in ".xlsx".
// Those three pass the name check, so a refusal must come from the file type.
class WorkbookPaths : public ::testing::Test {
 protected:
  // The checks return realpath results, so expected paths must be canonical too; a temporary
  // folder reached through a link would otherwise make every comparison fail.
  WorkbookPaths() : real(fs::canonical(folder.path())) {
    fs::create_directories(real / "books");
    for (const char* name : {"TB.XLSX", ".xlsx", "TB.xls", "TB.xlsm", "TB.csv", "b.xlsx"}) {
      write_text(real / "books" / name, "x");
    }
    fs::create_directory_symlink(real / "books", real / "linked");
    fs::create_symlink(real / "books" / "b.xlsx", real / "books" / "link.xlsx");
    fs::create_directory(real / "books" / "folder.xlsx");
    // A named pipe is neither a link, a folder nor a regular file. Opening one can block until the
    // other end is opened, so the checks must judge it by lstat.
    EXPECT_EQ(::mkfifo((real / "books" / "pipe.xlsx").c_str(), 0600), 0);
  }
  // Must stay declared before real: members are initialised in declaration order, and real is
  // computed from this folder's path.
  TempFolder folder;
  fs::path real;
};

// Accepted rows also fix the form of the result: "/./" disappears, the linked folder is replaced
// by its target, and "TB.XLSX" keeps its capitals. The refused rows follow the stages of the
// check, from the text through the folder to the file itself.
TEST_F(WorkbookPaths, AcceptOnlyAnExistingXlsxRegularFileUnderItsResolvedFolder) {
  struct Case {
    std::string path;
    std::string code;    // empty: accepted
    std::string result;  // the resolved path when accepted, else the message
  };
  const std::string books = (real / "books").string();
  const Case cases[] = {
      {books + "/TB.XLSX", "", books + "/TB.XLSX"},
      {books + "/.xlsx", "", books + "/.xlsx"},
      {books + "/./b.xlsx", "", books + "/b.xlsx"},
      {(real / "linked" / "b.xlsx").string(), "", books + "/b.xlsx"},
      {books + "/TB.xls", "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."},
      {books + "/TB.xlsm", "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."},
      {books + "/TB.csv", "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."},
      {"/", "AUDIT_WORKBOOK_FILE_NAME_INVALID", "The workbook requires a valid local filename."},
      {books + "/\xFF.xlsx", "AUDIT_WORKBOOK_FILE_NAME_INVALID", "The workbook requires a valid local filename."},
      // A NUL ends the name the system sees: b.xlsx would be opened.
      {books + "/b.xlsx" + std::string(1, '\0') + ".xlsx", "AUDIT_WORKBOOK_FILE_NAME_INVALID",
       "The workbook requires a valid local filename."},
      {"TB.xlsx", "AUDIT_WORKBOOK_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."},
      {books + "/missing.xlsx", "AUDIT_WORKBOOK_UNAVAILABLE",
       "The selected workbook is unavailable: No such file or directory"},
      {books + "/gone/b.xlsx", "AUDIT_WORKBOOK_PARENT_UNAVAILABLE",
       "The selected workbook folder is unavailable: No such file or directory"},
      {books + "/link.xlsx", "AUDIT_WORKBOOK_SYMLINK_REJECTED", "The workbook cannot be accessed through a symbolic link."},
      {books + "/folder.xlsx", "AUDIT_WORKBOOK_NOT_REGULAR_FILE", "The selected workbook is not a regular file."},
      {books + "/pipe.xlsx", "AUDIT_WORKBOOK_NOT_REGULAR_FILE", "The selected workbook is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto checked = validate_workbook_path(c.path);
    if (c.code.empty()) {
      // ASSERT rather than EXPECT, because the next line dereferences the result, which needs a
      // value.
      ASSERT_TRUE(checked) << checked.error().code;
      EXPECT_EQ(*checked, c.result);
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.result);
  }
}

// Here a missing file passes, as nothing is wrong with its type. The last row uses the regular
// file plain.json as a folder: the system answers "Not a directory" instead of "No such file", and
// that is a refusal.
TEST_F(WorkbookPaths, PathErrorRefusesLinksAndEverythingButRegularFilesNamingTheFileOnly) {
  fs::create_directory(real / "old.json");
  write_text(real / "plain.json", "{}");
  fs::create_symlink(real / "plain.json", real / "link.json");
  struct Case {
    std::string path;
    std::string code;  // empty: passes
    std::string message;
  };
  const Case cases[] = {
      {(real / "missing.json").string(), "", ""},
      {(real / "plain.json").string(), "", ""},
      {(real / "old.json").string(), "AUDIT_ENGAGEMENT_READ_NOT_REGULAR_FILE", "'old.json' is not a regular file."},
      {(real / "link.json").string(), "AUDIT_ENGAGEMENT_READ_SYMLINK_REJECTED",
       "'link.json' cannot be accessed through a symbolic link."},
      {(real / "books" / "pipe.xlsx").string(), "AUDIT_ENGAGEMENT_READ_NOT_REGULAR_FILE",
       "'pipe.xlsx' is not a regular file."},
      {"/dev/null", "AUDIT_ENGAGEMENT_READ_NOT_REGULAR_FILE", "'null' is not a regular file."},
      {(real / "plain.json" / "inner.json").string(), "AUDIT_ENGAGEMENT_READ_METADATA_FAILED",
       "Cannot inspect 'inner.json': Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto checked = path_error(c.path, "AUDIT_ENGAGEMENT_READ");
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    // Compares the whole record, so a change in the message alone also fails the test.
    EXPECT_EQ(checked.error(), (ErrorRecord{c.code, c.message}));
  }
  // The three labels show the three outcomes: a name that is not UTF-8 gets the default, a
  // trailing slash gives an empty name, and an ordinary name is returned as it is.
  EXPECT_EQ(file_label_or_default("/a/\xFF.json"), "audit-project-evidence");
  EXPECT_EQ(file_label_or_default("/a/"), "");
  EXPECT_EQ(file_label_or_default("/a/b.json"), "b.json");
}

// Adds a "client" folder to the shared tree and covers both names the check inspects, the document
// and the document with ".bak" added.
TEST_F(WorkbookPaths, DocumentPathsNameAnOrdinaryJsonFileWhoseBackupIsOrdinaryToo) {
  const std::string books = (real / "books").string();
  fs::create_directories(real / "client");
  const std::string client = (real / "client").string();
  // The capital extension shows that case is ignored for the test yet kept in the accepted path.
  write_text(real / "client" / "audit-engagement.JSON", "{}");
  write_text(real / "client" / "audit-engagement.json.txt", "{}");
  fs::create_directory(real / "client" / "folder.json");
  // No backed.json is created, and a missing document passes, so the refusal for that row can come
  // from the backup alone. The same holds for piped.json and linked.json below.
  fs::create_directory(real / "client" / "backed.json.bak");
  fs::create_symlink(real / "client" / "audit-engagement.JSON", real / "client" / "link.json");
  write_text(real / "client" / "target.json", "{}");
  // The link's target is an ordinary file, which shows that the backup is refused for being a link
  // and not for what it leads to.
  fs::create_symlink(real / "client" / "target.json", real / "client" / "linked.json.bak");
  EXPECT_EQ(::mkfifo((real / "client" / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(::mkfifo((real / "client" / "piped.json.bak").c_str(), 0600), 0);
  // A link to the folder itself is allowed: the path through client-link must come back as one
  // through client.
  fs::create_directory_symlink(real / "client", real / "client-link");
  struct Case {
    std::string path;
    std::string code;    // empty: accepted
    std::string result;  // the accepted path, else the message
  };
  const Case cases[] = {
      {client + "/audit-engagement.JSON", "", client + "/audit-engagement.JSON"},
      {client + "/not-yet-written.json", "", client + "/not-yet-written.json"},
      {client + "/.json", "", client + "/.json"},
      {client + "/./audit-engagement.JSON", "", client + "/audit-engagement.JSON"},
      {(real / "client-link" / "audit-engagement.JSON").string(), "", client + "/audit-engagement.JSON"},
      {"clients/audit-engagement.json", "AUDIT_ENGAGEMENT_PATH_MUST_BE_ABSOLUTE",
       "Choose an absolute local Sample Planner engagement path."},
      {"", "AUDIT_ENGAGEMENT_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local Sample Planner engagement path."},
      {books + "/../client/audit-engagement.JSON", "AUDIT_ENGAGEMENT_PATH_TRAVERSAL_REJECTED",
       "engagement paths must not contain traversal components."},
      {"/", "AUDIT_ENGAGEMENT_FILE_NAME_INVALID", "The engagement file requires a valid local filename."},
      {client + "/\xFF.json", "AUDIT_ENGAGEMENT_FILE_NAME_INVALID",
       "The engagement file requires a valid local filename."},
      {client + "/audit-engagement.JSON" + std::string(1, '\0') + ".json", "AUDIT_ENGAGEMENT_FILE_NAME_INVALID",
       "The engagement file requires a valid local filename."},
      {client + "/audit-engagement.json.txt", "AUDIT_ENGAGEMENT_FILE_EXTENSION_INVALID",
       "Sample Planner engagements must use the .json extension."},
      {client + "/missing/audit-engagement.json", "AUDIT_ENGAGEMENT_PARENT_UNAVAILABLE",
       "The selected engagement folder is unavailable: No such file or directory"},
      {client + "/target.json/audit-engagement.json", "AUDIT_ENGAGEMENT_PARENT_NOT_DIRECTORY",
       "The selected engagement parent is not a directory."},
      {client + "/folder.json", "AUDIT_ENGAGEMENT_PATH_NOT_REGULAR_FILE", "'" + client + "/folder.json' is not a regular file."},
      {client + "/pipe.json", "AUDIT_ENGAGEMENT_PATH_NOT_REGULAR_FILE", "'" + client + "/pipe.json' is not a regular file."},
      {client + "/link.json", "AUDIT_ENGAGEMENT_PATH_SYMLINK_REJECTED",
       "'" + client + "/link.json' cannot be accessed through a symbolic link."},
      {client + "/backed.json", "AUDIT_ENGAGEMENT_BACKUP_NOT_REGULAR_FILE",
       "'" + client + "/backed.json.bak' is not a regular file."},
      {client + "/piped.json", "AUDIT_ENGAGEMENT_BACKUP_NOT_REGULAR_FILE",
       "'" + client + "/piped.json.bak' is not a regular file."},
      {client + "/linked.json", "AUDIT_ENGAGEMENT_BACKUP_SYMLINK_REJECTED",
       "'" + client + "/linked.json.bak' cannot be accessed through a symbolic link."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The kind is left to its default argument; the expected codes begin with AUDIT_ENGAGEMENT and
    // the messages say "engagement".
    auto checked = validate_local_document_path(c.path);
    if (c.code.empty()) {
      ASSERT_TRUE(checked) << checked.error().code;
      EXPECT_EQ(*checked, c.result);
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.result);
    EXPECT_TRUE(checked.error().issues.empty());
  }
}

// The UTF-8 rule applies to the file name, so a folder with an invalid byte gets through to the
// file inspection. Its message shows the full path, where the byte must become U+FFFD, written EF
// BF BD in UTF-8.
TEST_F(WorkbookPaths, DocumentPathMessagesReplaceBytesThatAreNotText) {
  const std::string folder_name = "bad\xFF";
  fs::create_directory(real / folder_name);
  // A folder takes the document's name so that the check is sure to fail and produce a message
  // with the path in it.
  fs::create_directory(real / folder_name / "doc.json");
  auto checked = validate_local_document_path((real / folder_name / "doc.json").string());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "AUDIT_ENGAGEMENT_PATH_NOT_REGULAR_FILE");
  EXPECT_EQ(checked.error().message, "'" + real.string() + "/bad\xEF\xBF\xBD/doc.json' is not a regular file.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
