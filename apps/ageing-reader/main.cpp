// The age-analysis reader: one request on standard input, one result on
// standard output, every result carrying this build's fingerprint as
// `reader_build`.

#include <string>
#include <string_view>

#include "desktop/adapter.hpp"

namespace ledvik::generated {
std::string_view ageing_reader_build_digest();  // the generated fingerprint source
}

namespace {
std::string reader_build() { return std::string(ledvik::generated::ageing_reader_build_digest()); }
}  // namespace

int main() { return ledvik::ageing::desktop::main(reader_build()); }
