// The age-analysis reader: one request on standard input, one result on
// standard output. The build fingerprint is handed to the adapter once the
// build generates it; until then none is passed and no `reader_build` is
// written.

#include <optional>

#include "desktop/adapter.hpp"

int main() { return ledvik::ageing::desktop::main(std::nullopt); }
