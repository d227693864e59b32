#pragma once
// The read-only link to the asset ledger's registers: which register files
// the asset ledger keeps on this computer, and the few fields of each asset
// that the fuel register takes from one of them.
//
// The link never creates, changes, locks or deletes anything in the asset
// ledger's folders. Every problem with a register file is the status
// "unreadable", never a failure; listing fails only when the local
// application-data folder cannot be named.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/stored_files/asset_register_limit.hpp"

namespace ledvik::fuel_register {

// The asset ledger's identifier, which names its data folder.
inline constexpr std::string_view asset_ledger_identifier = "com.ledvik.assetledger";
// The largest register read: the largest the asset ledger writes (128 MiB).
inline constexpr std::uint64_t max_register_bytes = program_kit::asset_register_file_limit;

struct LdgRegister {
  std::string name;
  std::string path;
  friend bool operator==(const LdgRegister&, const LdgRegister&) = default;
};
constexpr auto record_schema(records::For<LdgRegister>) {
  namespace r = records;
  return r::schema<LdgRegister>("struct LdgRegister", r::Unknown::Ignore, r::required("name", &LdgRegister::name, r::text),
                                r::required("path", &LdgRegister::path, r::text));
}

struct LdgRegisterList {
  std::string status;  // "ok", "ldgNotFound" or "noRegisters"
  std::vector<LdgRegister> registers;
};
constexpr auto record_schema(records::For<LdgRegisterList>) {
  namespace r = records;
  return r::schema<LdgRegisterList>("struct LdgRegisterList", r::Unknown::Ignore,
                                    r::required("status", &LdgRegisterList::status, r::text),
                                    r::required("registers", &LdgRegisterList::registers, r::list(r::record<LdgRegister>)));
}

struct LdgAsset {
  std::string code;
  std::string name;
  std::string asset_class;
  bool disposed = false;
  friend bool operator==(const LdgAsset&, const LdgAsset&) = default;
};
constexpr auto record_schema(records::For<LdgAsset>) {
  namespace r = records;
  return r::schema<LdgAsset>("struct LdgAsset", r::Unknown::Ignore, r::required("code", &LdgAsset::code, r::text),
                             r::required("name", &LdgAsset::name, r::text),
                             r::required("assetClass", &LdgAsset::asset_class, r::text),
                             r::required("disposed", &LdgAsset::disposed, r::boolean));
}

struct LdgRegisterRead {
  std::string status;  // "ok" or "unreadable"
  std::vector<LdgAsset> assets;
};
constexpr auto record_schema(records::For<LdgRegisterRead>) {
  namespace r = records;
  return r::schema<LdgRegisterRead>("struct LdgRegisterRead", r::Unknown::Ignore,
                                    r::required("status", &LdgRegisterRead::status, r::text),
                                    r::required("assets", &LdgRegisterRead::assets, r::list(r::record<LdgAsset>)));
}

// The asset ledger's register files, sorted by their lower-cased names.
[[nodiscard]] Result<LdgRegisterList> list_ldg_registers();
// The same, under a given local application-data folder.
[[nodiscard]] LdgRegisterList list_ldg_registers_in(const std::filesystem::path& local_app_data);

// The usable assets of the register at `path`, in file order.
[[nodiscard]] LdgRegisterRead read_ldg_register(const std::filesystem::path& path);

}  // namespace ledvik::fuel_register
