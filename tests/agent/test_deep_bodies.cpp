// JSON bodies nested past the agent's limit: refused with a client error, never the agent's end.
#include "agent_fixture.hpp"

#include <json_guard/json_guard.hpp>

namespace agent_test {
namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(AgentTest, BodiesNestedPastTheLimitAreRefusedAndTheAgentKeepsServing) {
  // A publish this deep (400 KB) overflowed the stack when the payload was copied.
  const std::string hostile = nested(200'000);
  const std::string too_deep = nested(json_guard::max_depth);  // one past the limit inside an object
  const struct {
    std::uint16_t port;
    const char* path;
    std::string body;
  } cases[] = {
      {port(), "/api/channels/general/publish", R"({"payload":)" + hostile + "}"},
      {port(), "/api/channels/general/publish", R"({"payload":)" + too_deep + "}"},
      {port(), "/api/channels", R"({"name":"x","extra":)" + hostile + "}"},
      {port(), "/api/exec", R"({"device_id":"dev-nas","command":"ls","x":)" + hostile + "}"},
      {control(), "/routes", hostile},
      {control(), "/scenario", R"({"devices":)" + hostile + "}"},
  };
  for (const auto& c : cases) {
    const Response reply = post(c.port, c.path, c.body);
    EXPECT_EQ(reply.status, 400u) << c.path;
    EXPECT_NE(reply.body.find("nests deeper than 512 levels"), std::string::npos) << c.path << ": " << reply.body;
  }
  EXPECT_EQ(post(port(), "/api/channels/general/publish", R"({"payload":)" + nested(json_guard::max_depth - 1) + "}").status,
            200u);
  EXPECT_EQ(get(port(), "/api/status").status, 200u);
}

}  // namespace
}  // namespace agent_test
