#pragma once
// Fixtures of the backup tests: a computer's worth of tool folders and audit
// papers in a temporary folder, and readers of a whole folder tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::launcher::testing {

namespace fs = std::filesystem;

// Every file under `folder` (links not followed) by its relative path, with
// its bytes; a link is listed as "-> target".
inline std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  if (!fs::exists(folder, error)) return out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto status = it->symlink_status();
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    if (fs::is_symlink(status)) out[relative] = "-> " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(status)) out[relative] = platform::testing::read_text(it->path());
    else if (fs::is_directory(status) && fs::is_empty(it->path())) out[relative + "/"] = "";
  }
  return out;
}

// A computer: LOCALAPPDATA and the papers root inside a temporary folder.
class Computer {
 public:
  Computer()
      : local_("LOCALAPPDATA", (temp_ / "local").string()),
        papers_("LEDVIK_PAPERS_ROOT", (temp_ / "papers").string()),
        session_("LEDVIK_TEST_SESSION_ROOT", std::nullopt) {
    fs::create_directories(root());
    fs::create_directories(audit());
  }
  [[nodiscard]] fs::path root() const { return temp_ / "local"; }
  [[nodiscard]] fs::path audit() const { return temp_ / "papers"; }
  [[nodiscard]] fs::path tool(const std::string& identifier) const { return root() / identifier; }
  [[nodiscard]] fs::path snapshots() const { return root() / "com.ledvik.tools" / "restore-snapshots"; }
  [[nodiscard]] fs::path outside(const std::string& name) const {
    fs::create_directories(temp_ / "out");
    return temp_ / "out" / name;
  }
  [[nodiscard]] const fs::path& temp() const { return temp_.path(); }

  void write(const fs::path& path, const std::string& bytes) const { platform::testing::write_text(path, bytes); }

  // Six tools and audit papers: nested folders, an empty file, accented
  // names, a link that is not stored, files out of the audit scope.
  void fill() const {
    write(tool("com.ledvik.assetledger") / "registers" / "main.json", "{\"assets\":[1,2,3]}");
    write(tool("com.ledvik.assetledger") / "registers" / "deep" / "a" / "b.json", "deep");
    write(tool("com.ledvik.leaseschedules") / "ledvik_workspace.json", "{\"companies\":[]}");
    write(tool("com.ledvik.leaseschedules") / "empty.txt", "");
    write(tool("com.ledvik.taxreturnbuilder") / "Réturns" / "ñame é.json", "accented");
    write(tool("com.ledvik.vatdesk") / "vat.json", "vat");
    write(tool("com.ledvik.fuelregister") / "fuel.json", "fuel");
    write(tool("com.ledvik.loanbook") / "loans.json", "loans");
    fs::create_symlink(tool("com.ledvik.vatdesk") / "vat.json", tool("com.ledvik.loanbook") / "link.json");
    write(audit() / "engagements" / "Acme-2025-02-28" / "engagement.json", "{\"client\":\"Acme\"}");
    write(audit() / "engagements" / "Acme-2025-02-28" / ".audit-store" / "entry.json", "store");
    write(audit() / "engagements" / "Ünïcode-2025-02-28" / "engagement.json", "u");
    write(audit() / "engagements" / ".locks" / "Acme.lock", "");
    write(audit() / "engagements" / "Acme-2025-02-28" / "x.tmp", "tmp");
    write(audit() / "preparer.json", "{\"name\":\"Ana\"}");
    write(audit() / "notes.txt", "not backed up");
  }

 private:
  platform::testing::TempFolder temp_;
  platform::testing::ScopedVariable local_;
  platform::testing::ScopedVariable papers_;
  platform::testing::ScopedVariable session_;
};

}  // namespace ledvik::launcher::testing
