/*
 * Collects the versions of the C library, libzip and expat as strings, from the build headers and
 * from the running process, and compares the two sets. The C library goes through `parts`, number
 * by number, because a newer one is accepted; the other two are compared as whole strings.
 */
#include "desktop/dependencies.hpp"

#include <expat.h>
#include <gnu/libc-version.h>
#include <zip.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace ledvik::ageing {

namespace {

// The dotted numbers of a version; none when a part is not a number.
std::optional<std::vector<unsigned long>> parts(std::string_view version) {
  std::vector<unsigned long> out;
  while (true) {
    unsigned long part = 0;
    const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), part);
    // "2." ends here: after the dot nothing is left for from_chars to read. Signs and spaces are
    // refused too.
    if (error != std::errc() || end == version.data()) return std::nullopt;
    out.push_back(part);
    version.remove_prefix(static_cast<std::size_t>(end - version.data()));
    if (version.empty()) return out;
    if (version.front() != '.') return std::nullopt;
    version.remove_prefix(1);
  }
}

}  // namespace

DependencyVersions built_versions() {
  return {std::to_string(__GLIBC__) + "." + std::to_string(__GLIBC_MINOR__), LIBZIP_VERSION,
          std::to_string(XML_MAJOR_VERSION) + "." + std::to_string(XML_MINOR_VERSION) + "." +
              std::to_string(XML_MICRO_VERSION)};
}

DependencyVersions running_versions() {
  const XML_Expat_Version expat = XML_ExpatVersionInfo();
  const char* zip = zip_libzip_version();
  return {gnu_get_libc_version(), zip == nullptr ? std::string() : std::string(zip),
          std::to_string(expat.major) + "." + std::to_string(expat.minor) + "." + std::to_string(expat.micro)};
}

bool dependencies_compatible(const DependencyVersions& expected, const DependencyVersions& running) {
  const auto want = parts(expected.runtime);
  const auto have = parts(running.runtime);
  // Vectors compare element by element, so 2.9 is older than 2.36 (9 < 36), where plain text would
  // say the opposite.
  if (!want || !have || *have < *want) return false;
  // Without the emptiness tests, two unknown versions would count as equal.
  return !running.libzip.empty() && running.libzip == expected.libzip && !running.expat.empty() &&
         running.expat == expected.expat;
}

}  // namespace ledvik::ageing
