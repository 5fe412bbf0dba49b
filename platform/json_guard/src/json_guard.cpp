// The value is built through nlohmann's event interface by a builder that counts the open
// containers, instead of through the parser's callback, which walks a parent again after each
// of its children closes: one array of a million empty objects took minutes that way.
#include "json_guard/json_guard.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace json_guard {

namespace {

using json = nlohmann::json;

class BoundedBuilder final : public nlohmann::json_sax<json> {
 public:
  BoundedBuilder(json& root, std::size_t max_values) : m_root(root), m_values_left(max_values) {}

  std::optional<Refusal> refusal() const { return m_refusal; }

  bool null() override { return put(nullptr) != nullptr; }
  bool boolean(bool value) override { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return put(value) != nullptr; }
  bool string(string_t& value) override { return put(std::move(value)) != nullptr; }
  bool binary(binary_t&) override { return false; }  // JSON text holds none

  bool start_object(std::size_t) override { return open(json::value_t::object); }
  bool start_array(std::size_t) override { return open(json::value_t::array); }
  bool key(string_t& name) override {
    m_member = &(*m_open.back())[std::move(name)];
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const json::exception&) override { return false; }

 private:
  // Places a value where the text has it: the root, the next element of the innermost array, or
  // the member whose key came last (a repeated key keeps the last value, as nlohmann's own does).
  template <typename Value>
  json* put(Value&& value) {
    if (m_values_left == 0) return refuse(Refusal::too_many);
    --m_values_left;
    if (m_open.empty()) {
      m_root = json(std::forward<Value>(value));
      return &m_root;
    }
    json& parent = *m_open.back();
    if (parent.is_array()) return &parent.get_ref<json::array_t&>().emplace_back(std::forward<Value>(value));
    *m_member = json(std::forward<Value>(value));
    return m_member;
  }

  bool open(json::value_t kind) {
    json* container = m_open.size() < static_cast<std::size_t>(max_depth) ? put(kind) : refuse(Refusal::too_deep);
    if (!container) return false;
    m_open.push_back(container);
    return true;
  }

  // Stops the parse: nothing more is built.
  json* refuse(Refusal refusal) {
    m_refusal = refusal;
    return nullptr;
  }

  bool close() {
    m_open.pop_back();
    return true;
  }

  json& m_root;
  std::vector<json*> m_open;  // the containers not yet closed, outermost first
  json* m_member = nullptr;
  std::size_t m_values_left;
  std::optional<Refusal> m_refusal;  // why the builder stopped the parse, if it did
};

}  // namespace

std::string_view describe(Refusal refusal) {
  switch (refusal) {
    case Refusal::too_deep:
      return "nests deeper than 512 levels";
    case Refusal::too_many:
      return "holds too many values";
    case Refusal::not_json:
      break;
  }
  return "is not valid JSON";
}

std::expected<json, Refusal> parse(std::string_view text, std::size_t max_values) {
  static_assert(max_depth == 512, "describe() names the limit");
  // nlohmann takes a NUL for the end of the text and would accept what follows it unread.
  if (text.find('\0') != std::string_view::npos) return std::unexpected(Refusal::not_json);
  json value;
  BoundedBuilder builder(value, max_values);
  if (json::sax_parse(text, &builder)) return value;
  return std::unexpected(builder.refusal().value_or(Refusal::not_json));
}

}  // namespace json_guard
