// Fuzzes the decoding of a journal-picker command's arguments, which come
// from the page: the first byte picks the command (and whether the call
// carries raw bytes), the rest is the arguments text. A decoded save then
// has its suggested name made safe and its packet path formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/command_arguments.hpp"
#include "commands/sample_commands.hpp"
#include "ledvik/program_kit/file_names/suggested_name.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::journal_picker;
  namespace kit = ledvik::program_kit;
  if (size < 1) return 0;
  const kit::Payload payload = (data[0] & 0x80) != 0 ? kit::Payload::Bytes : kit::Payload::Json;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto check_refusal = [](const auto& result) {
    if (!result && result.error().text.empty()) __builtin_trap();  // a refusal always says why
  };
  switch ((data[0] & 0x7f) % 8) {
    case 0: check_refusal(kit::read_arguments<PathArguments>("set_papers_root", text, payload)); break;
    case 1: check_refusal(kit::read_arguments<ClientArguments>("adopt_launcher_client", text, payload)); break;
    case 2: {
      auto args = kit::read_arguments<BackupArguments>("save_engagement_backup", text, payload);
      check_refusal(args);
      if (args && kit::sanitize_suggested_name(args->suggested_name, "default").empty()) __builtin_trap();
      break;
    }
    case 5: {
      auto args = read_sample_copy_arguments(text, payload);
      if (!args && args.error().empty()) __builtin_trap();
      if (args) {
        std::string name = kit::sanitize_suggested_name(args->suggested_name, "journal-sample.xlsx");
        if (name.empty()) __builtin_trap();
        (void)copy_packet_path(std::filesystem::path("/copies") / name);
      }
      break;
    }
    case 6: {
      auto args = read_engagement_save_arguments(text, payload);
      if (!args && args.error().empty()) __builtin_trap();
      break;
    }
    default: {
      auto args = read_report_grid_arguments(text, payload);
      if (!args && args.error().empty()) __builtin_trap();
      break;
    }
  }
  return 0;
}
