#pragma once
// Reading the small XML parts of a package (workbook, relationships, styles,
// shared strings) with expat. A document type declaration is refused, so no
// entity can be declared and none is expanded; external entities are never
// fetched.

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::import::xml {

class DocumentHandler {
 public:
  virtual ~DocumentHandler() = default;
  // `attributes` alternates names and values and ends with a null pointer.
  virtual void start(std::string_view local_name, const char** attributes) = 0;
  virtual void end(std::string_view local_name) = 0;
  virtual void text(std::string_view text) = 0;
};

// Parses the whole document; fails with expat's description of the fault.
[[nodiscard]] Result<void> parse_document(std::string_view bytes, DocumentHandler& handler);

// The value of the attribute whose local name is `name`, or nullptr.
[[nodiscard]] const char* find_attribute(const char** attributes, std::string_view name) noexcept;

}  // namespace ledvik::import::xml
