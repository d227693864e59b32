#pragma once
// The versions the reader runs on: the C library (at least the one it was
// built against) and the two workbook-reading components, libzip and expat
// (exactly the versions of their build headers).

#include <string>

namespace ledvik::ageing {

struct DependencyVersions {
  std::string runtime;  // the C library, "2.36"
  std::string libzip;   // "1.7.3"
  std::string expat;    // "2.5.0"
};

// The versions of the headers the reader was built with.
[[nodiscard]] DependencyVersions built_versions();
// The versions the running process reports.
[[nodiscard]] DependencyVersions running_versions();
// Whether `running` meets `expected`: a runtime at least as new, each
// component exactly equal.
[[nodiscard]] bool dependencies_compatible(const DependencyVersions& expected, const DependencyVersions& running);

}  // namespace ledvik::ageing
