// The shared JSON reader: the same values as nlohmann's own parser, whatever the shape and up to
// the bridge's 4 MiB, and refusals for what nests too deep or is no JSON text.
#include <json_guard/json_guard.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

constexpr std::size_t four_mib = 4 * 1024 * 1024;

// `item` repeated, comma-separated, inside one array of about `bytes` bytes.
std::string array_of(const std::string& item, std::size_t bytes = four_mib) {
  std::string text = "[";
  text.reserve(bytes + item.size());
  while (text.size() + item.size() + 2 <= bytes) {
    if (text.size() > 1) text += ',';
    text += item;
  }
  return text + "]";
}

std::string nested(std::size_t levels, const std::string& inside = "") {
  return std::string(levels, '[') + inside + std::string(levels, ']');
}

TEST(JsonGuard, ReadsEveryShapeAsNlohmannDoes) {
  // One array of a million empty objects took minutes through the parser's callback.
  const std::string shapes[] = {
      array_of("{}"),
      array_of(R"({"a":1})"),
      array_of("[]"),
      array_of("-12.5e3"),
      array_of("18446744073709551615"),
      array_of(R"("\u00e9\n")"),
      '"' + std::string(four_mib - 2, 'x') + '"',
      array_of(nested(500, "{}"), four_mib),
      R"({"cmd":"x","args":)" + array_of(R"({"k":[true,false,null]})", four_mib - 20) + "}",
      R"({"a":1,"a":2})",
      " \t\r\n{}\n",
  };
  for (const auto& text : shapes) {
    auto value = json_guard::parse(text);
    ASSERT_TRUE(value.has_value()) << text.substr(0, 40);
    EXPECT_EQ(*value, nlohmann::json::parse(text)) << text.substr(0, 40);
  }
}

TEST(JsonGuard, RefusesTextThatIsNoJsonOrNestsPastTheLimit) {
  struct Case {
    std::string text;
    json_guard::Refusal refusal;
  };
  const Case cases[] = {
      {"", json_guard::Refusal::not_json},
      {"{", json_guard::Refusal::not_json},
      {"{} x", json_guard::Refusal::not_json},
      {"{}\0x"s, json_guard::Refusal::not_json},
      {"\0"s, json_guard::Refusal::not_json},
      {"[\"a\0b\"]"s, json_guard::Refusal::not_json},
      {array_of("{}") + "]", json_guard::Refusal::not_json},
      {array_of("{}").substr(0, four_mib - 10), json_guard::Refusal::not_json},
      {nested(json_guard::max_depth + 1), json_guard::Refusal::too_deep},
      {R"({"a":)" + nested(json_guard::max_depth) + "}", json_guard::Refusal::too_deep},
      {nested(four_mib / 2), json_guard::Refusal::too_deep},
      {std::string(four_mib, '['), json_guard::Refusal::too_deep},
  };
  for (const auto& c : cases) {
    auto value = json_guard::parse(c.text);
    ASSERT_FALSE(value.has_value()) << c.text.substr(0, 40);
    EXPECT_EQ(value.error(), c.refusal) << c.text.substr(0, 40);
  }
  EXPECT_EQ(json_guard::parse(nested(json_guard::max_depth)), nlohmann::json::parse(nested(json_guard::max_depth)));
  EXPECT_EQ(json_guard::describe(json_guard::Refusal::not_json), "is not valid JSON");
  EXPECT_EQ(json_guard::describe(json_guard::Refusal::too_deep), "nests deeper than 512 levels");
  EXPECT_EQ(json_guard::describe(json_guard::Refusal::too_many), "holds too many values");
}

TEST(JsonGuard, CountsEveryValueAgainstTheCallersBound) {
  struct Case {
    std::string text;
    std::size_t values;  // the whole text, each member and each element
  };
  const Case cases[] = {
      {"7", 1},
      {"[]", 1},
      {"[1,2,3]", 4},
      {R"({"a":1,"b":[true,null]})", 5},
      {R"({"a":{},"b":{"c":""}})", 4},
      {nested(200), 200},
      {array_of("{}", 64 * 1024), 21'846},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_guard::parse(c.text, c.values), nlohmann::json::parse(c.text)) << c.text.substr(0, 40);
    auto refused = json_guard::parse(c.text, c.values - 1);
    ASSERT_FALSE(refused.has_value()) << c.text.substr(0, 40);
    EXPECT_EQ(refused.error(), json_guard::Refusal::too_many) << c.text.substr(0, 40);
  }
  // What the text says past the bound is never read: the parse stops at the first value too many.
  EXPECT_EQ(json_guard::parse("[1,2,3,", 3).error(), json_guard::Refusal::too_many);
  EXPECT_EQ(json_guard::parse("[1,2,3,", 4).error(), json_guard::Refusal::not_json);
  EXPECT_EQ(json_guard::parse(nested(json_guard::max_depth + 1), 10).error(), json_guard::Refusal::too_many);
}

}  // namespace
