// What the context generator reads, checked and in the shell's own types, ready to be written out as C++.
#pragma once

#include <casement/context.hpp>
#include <casement/permissions.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace gen_context {

// A refusal of bad input: the file and the field it concerns, and what is wrong.
class InputError : public std::runtime_error {
 public:
  InputError(const std::filesystem::path& file, const std::string& field, const std::string& what);
};

// Reads one JSON file; a read or parse failure is an InputError naming the file.
nlohmann::json read_json_file(const std::filesystem::path& file);

// Typed access to the members of one JSON object, every failure naming file and field.
class JsonObject {
 public:
  JsonObject(const nlohmann::json& value, std::filesystem::path file, std::string field);

  // Refuses members not in the list, so a misspelt key never silently falls back to a default.
  void allow_only(std::initializer_list<std::string_view> keys) const;

  bool has(std::string_view key) const;
  std::string string(std::string_view key) const;
  std::optional<std::string> optional_string(std::string_view key) const;
  bool boolean(std::string_view key, bool fallback) const;
  std::optional<double> optional_number(std::string_view key) const;
  std::vector<std::string> string_list(std::string_view key) const;
  std::optional<std::vector<nlohmann::json>> optional_array(std::string_view key) const;
  JsonObject object(std::string_view key) const;
  const nlohmann::json& raw(std::string_view key) const;
  std::string field(std::string_view key) const;
  [[noreturn]] void refuse(std::string_view key, const std::string& what) const;

  const std::filesystem::path& file() const { return m_file; }

 private:
  const nlohmann::json& m_value;
  std::filesystem::path m_file;
  std::string m_field;
};

struct PackageMetadata {
  std::string name;
  std::string authors;
  std::string description;
};

struct Icon {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::vector<std::uint8_t> rgba;
};

struct CompressedAsset {
  std::string key;
  std::vector<std::uint8_t> brotli;
  std::size_t size = 0;
};

struct InlineHash {
  casement::CspHashKind kind;
  std::string source;
};

struct Assets {
  std::vector<CompressedAsset> entries;  // in stored order: by key
  std::vector<InlineHash> global_hashes;
  std::map<std::string, std::vector<InlineHash>> page_hashes;
};

// The tables as the shell's constructor takes them; grants are kept as pattern texts.
struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool operator==(const Grant&) const = default;
};

struct Permissions {
  std::map<std::string, casement::PermissionManifest> manifests;
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::string, casement::ScopeLists> global_scopes;
};

casement::AppConfiguration read_configuration(const std::filesystem::path& file);
PackageMetadata read_package(const std::filesystem::path& file);
Icon read_icon(const std::filesystem::path& file);
Assets read_dist(const std::filesystem::path& dist);
Permissions read_permissions(const std::vector<std::filesystem::path>& manifest_dirs,
                             const std::filesystem::path& capability_dir);

// The JSON files directly inside a folder, sorted by name; a missing folder is refused.
std::vector<std::filesystem::path> json_files_in(const std::filesystem::path& dir);

std::string emit_context_source(const casement::AppConfiguration& configuration, const PackageMetadata& package,
                                const Icon& icon, const Permissions& permissions);
std::string emit_assets_source(const Assets& assets);

}  // namespace gen_context
