// JSON reading for the context generator: every refusal names the file and the field.
#include "inputs.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace gen_context {

namespace fs = std::filesystem;

namespace {

// Returns nlohmann's name for the JSON type, such as "string", "array" or "null", for use in error
// messages.
std::string type_name(const nlohmann::json& value) { return value.type_name(); }

}  // namespace

// The message reads "file: field: what", or "file: what" when the field is empty, for example
// "conf.json: app.windows: must be a list".
InputError::InputError(const fs::path& file, const std::string& field, const std::string& what)
    : std::runtime_error(file.string() + (field.empty() ? "" : ": " + field) + ": " + what) {}

// The whole file is read before parsing. A parse_error becomes an InputError that carries the
// parser's own message.
nlohmann::json read_json_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file, "", "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError(file, "", "cannot be read");
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& error) {
    throw InputError(file, "", std::string("is not valid JSON (") + error.what() + ")");
  }
}

// Not recursive. Only regular files whose extension is exactly ".json" are returned, since the
// comparison is case-sensitive.
std::vector<fs::path> json_files_in(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) throw InputError(dir, "", "is not a folder");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// m_value is a reference, so the JSON passed in must outlive this object and every object made
// from it. An empty field is reported as "(top level)".
JsonObject::JsonObject(const nlohmann::json& value, fs::path file, std::string field)
    : m_value(value), m_file(std::move(file)), m_field(std::move(field)) {
  if (!m_value.is_object()) {
    throw InputError(m_file, m_field.empty() ? "(top level)" : m_field, "must be an object, not " + type_name(m_value));
  }
}

// Joins paths with dots, so m_field "app.security" and key "csp" give "app.security.csp".
std::string JsonObject::field(std::string_view key) const {
  return m_field.empty() ? std::string(key) : m_field + "." + std::string(key);
}

void JsonObject::refuse(std::string_view key, const std::string& what) const {
  throw InputError(m_file, field(key), what);
}

void JsonObject::allow_only(std::initializer_list<std::string_view> keys) const {
  for (const auto& [key, value] : m_value.items()) {
    // "$schema" is accepted in every object whatever the list.
    if (key == "$schema") continue;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) refuse(key, "is not a known setting");
  }
}

bool JsonObject::has(std::string_view key) const { return m_value.contains(key); }

// refuse never returns, so *found is reached only when the key exists.
const nlohmann::json& JsonObject::raw(std::string_view key) const {
  const auto found = m_value.find(key);
  if (found == m_value.end()) refuse(key, "is missing");
  return *found;
}

std::string JsonObject::string(std::string_view key) const {
  const auto& value = raw(key);
  if (!value.is_string()) refuse(key, "must be a string, not " + type_name(value));
  return value.get<std::string>();
}

std::optional<std::string> JsonObject::optional_string(std::string_view key) const {
  // A JSON null counts as absent.
  if (!has(key) || m_value.at(std::string(key)).is_null()) return std::nullopt;
  return string(key);
}

// Only an absent key yields the fallback. A null value is refused as not true or false.
bool JsonObject::boolean(std::string_view key, bool fallback) const {
  if (!has(key)) return fallback;
  const auto& value = raw(key);
  if (!value.is_boolean()) refuse(key, "must be true or false, not " + type_name(value));
  return value.get<bool>();
}

// Any JSON number, integer or floating, is converted to double; null counts as absent.
std::optional<double> JsonObject::optional_number(std::string_view key) const {
  if (!has(key) || m_value.at(std::string(key)).is_null()) return std::nullopt;
  const auto& value = raw(key);
  if (!value.is_number()) refuse(key, "must be a number, not " + type_name(value));
  return value.get<double>();
}

std::vector<std::string> JsonObject::string_list(std::string_view key) const {
  const auto& value = raw(key);
  if (!value.is_array()) refuse(key, "must be a list, not " + type_name(value));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      // An element error names its index, such as "bundle.icon[1]".
      throw InputError(m_file, field(key) + "[" + std::to_string(i) + "]", "must be a string, not " + type_name(value[i]));
    }
    out.push_back(value[i].get<std::string>());
  }
  return out;
}

// Unlike optional_string, a null value here is not treated as absent and is refused as not a list.
// The elements are copied out.
std::optional<std::vector<nlohmann::json>> JsonObject::optional_array(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  const auto& value = raw(key);
  if (!value.is_array()) refuse(key, "must be a list, not " + type_name(value));
  return std::vector<nlohmann::json>(value.begin(), value.end());
}

// The nested object's field path extends this one, so errors deep in the tree name their full
// location.
JsonObject JsonObject::object(std::string_view key) const { return JsonObject(raw(key), m_file, field(key)); }

}  // namespace gen_context
