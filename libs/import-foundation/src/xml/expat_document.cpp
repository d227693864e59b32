/*
 * Runs expat over bytes held in memory and passes elements and text on to a DocumentHandler, with
 * the prefix cut from element names. parse_document keeps a Context on its stack and gives it to
 * expat as user data, and each C callback casts it back to reach the handler. on_doctype records
 * the refusal there and stops the parser, so parse_document can tell it from a syntax error.
 */
#include "xml/expat_document.hpp"

#include <expat.h>

#include <climits>
#include <memory>

namespace ledvik::import::xml {

namespace {

std::string_view local_of(const char* name) {
  std::string_view full(name);
  std::size_t colon = full.find(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

struct Context {
  XML_Parser parser;
  DocumentHandler* handler;
  bool doctype = false;
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* context = static_cast<Context*>(data);
  context->handler->start(local_of(name), attributes);
}
void XMLCALL on_end(void* data, const XML_Char* name) {
  auto* context = static_cast<Context*>(data);
  context->handler->end(local_of(name));
}
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  auto* context = static_cast<Context*>(data);
  context->handler->text(std::string_view(text, static_cast<std::size_t>(length)));
}
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* context = static_cast<Context*>(data);
  context->doctype = true;
  // XML_FALSE makes the stop final: XML_Parse then returns an error, and the flag set above
  // selects the message.
  XML_StopParser(context->parser, XML_FALSE);
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

const char* find_attribute(const char** attributes, std::string_view name) noexcept {
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    // Prefixes are ignored, so a search for "id" also matches "r:id"; the first match in the array
    // wins.
    if (local_of(attributes[i]) == name) return attributes[i + 1];
  }
  return nullptr;
}

Result<void> parse_document(std::string_view bytes, DocumentHandler& handler) {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return fail("XML parser cannot be created");
  Context context{parser.get(), &handler};
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  constexpr std::size_t kPiece = 1 << 24;
  std::size_t offset = 0;
  // XML_Parse takes an int length, hence the pieces: 40 MiB goes in as 16, 16 and 8 MiB. The body
  // runs once even for empty input, so expat still gets a final call and reports the absent root
  // element.
  do {
    std::size_t piece = std::min(kPiece, bytes.size() - offset);
    bool last = offset + piece == bytes.size();
    if (XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      if (context.doctype) return fail("XML part declares a document type");
      return fail(std::string("XML part is not well-formed: ") + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                  " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }
    offset += piece;
  } while (offset < bytes.size());
  if (context.doctype) return fail("XML part declares a document type");
  return ok();
}

}  // namespace ledvik::import::xml
