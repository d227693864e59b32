// The paper context's writer, compiled here once for every includer.
#include "paper/records/paper_context.hpp"

LEDVIK_RECORD_COMPILE_HERE(ledvik::workpapers::PaperContext);

namespace ledvik::workpapers {

Result<std::string> paper_context_text(const PaperContext& context) { return records::to_compact_text(context); }

}  // namespace ledvik::workpapers
