// Scenarios and the control interface: replaced records and routes, delays, and the event
// sockets a test can push to, close and refuse.
#include <filesystem>
#include <fstream>

#include "agent_fixture.hpp"

namespace agent_test {
namespace {

using nlohmann::json;

// The pid in the file name keeps parallel test processes apart. The file is removed straight after
// restart, so the agent must have read it while being created.
TEST_F(AgentTest, ScenarioFileReplacesRecordsAndRoutes) {
  const auto file = std::filesystem::temp_directory_path() / ("scenario-" + std::to_string(::getpid()) + ".json");
  // The temporary ofstream flushes and closes at the end of this statement, before restart reads
  // the file.
  std::ofstream(file) << R"({
    "devices": [{"id": "d1", "name": "alpha", "online": true, "os": "plan9"}],
    "routes": [{"path": "/api/status", "status": 503, "body": "agent starting"}]
  })";
  agent::Options options;
  options.scenario_file = file.string();
  restart(options);
  std::filesystem::remove(file);

  // The device list comes back exactly as the scenario gave it, with nothing added.
  EXPECT_EQ(get(port(), "/api/devices").json(), json::parse(R"({"devices":[{"id":"d1","name":"alpha","online":true,"os":"plan9"}]})"));
  const Response status = get(port(), "/api/status");
  EXPECT_EQ(status.status, 503u);
  EXPECT_EQ(status.body, "agent starting");
  // Exec on a scenario device still answers an unknown command with the not-found message.
  EXPECT_EQ(post(port(), "/api/exec", R"({"device_id":"d1","command":"nope"})").json()["stderr"],
            "bash: nope: command not found\n");
}

TEST_F(AgentTest, BrokenScenarioFailsToStartWithAReason) {
  const auto file = std::filesystem::temp_directory_path() / ("bad-scenario-" + std::to_string(::getpid()) + ".json");
  // Four ways to fail: text that does not parse, devices that is not an array, a route with no
  // path, and an unknown top-level key. Each must make create fail with a non-empty reason.
  for (const char* text : {"{not json", R"({"devices": {}})", R"({"routes": [{"status": 200}]})", R"({"surprise": 1})"}) {
    std::ofstream(file) << text;
    agent::Options options;
    // Calls create directly, not through start, so the fixture's running agent is left alone.
    options.port = 0;
    options.scenario_file = file.string();
    const auto created = agent::Agent::create(options);
    EXPECT_FALSE(created) << text;
    if (!created) {
      EXPECT_FALSE(created.error().empty());
    }
  }
  std::filesystem::remove(file);
}

TEST_F(AgentTest, ControlOverridesStatusBodyTypeAndDelayUntilReset) {
  // One override names a method and the other does not. The second sets only a delay and keeps the
  // normal reply, as the channels check below shows.
  ASSERT_EQ(post(control(), "/routes", R"([
    {"method": "GET", "path": "/api/devices", "status": 500, "body": "<html>oops</html>", "content_type": "text/html"},
    {"path": "/api/channels", "delay_ms": 300}
  ])").status, 204u);
  const Response devices = get(port(), "/api/devices");
  EXPECT_EQ(devices.status, 500u);
  EXPECT_EQ(devices.body, "<html>oops</html>");
  EXPECT_EQ(devices.headers.at("Content-Type"), "text/html");
  // The CORS header is still added to an overridden reply.
  EXPECT_EQ(devices.headers.at("Access-Control-Allow-Origin"), "*");

  const auto before = std::chrono::steady_clock::now();
  const Response channels = get(port(), "/api/channels");
  // The 300 ms delay is a lower bound on the whole round trip.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  EXPECT_EQ(channels.status, 200u);
  EXPECT_TRUE(channels.json().contains("channels"));

  // A status of 99 is refused. Reset then drops every override, so devices answers 200 again.
  EXPECT_EQ(post(control(), "/routes", R"({"path": "/api/devices", "status": 99})").status, 400u);
  EXPECT_EQ(post(control(), "/reset", "").status, 204u);
  EXPECT_EQ(get(port(), "/api/devices").status, 200u);
}

TEST_F(AgentTest, RequestLogNamesMethodPathOriginTypeAndFormParts) {
  // One file part and one plain field, sent with an Origin header, so the log entry can show each
  // of them.
  request(port(), http::verb::post, "/api/transfers/send",
          "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"two words.txt\"\r\n\r\nhi\r\n"
          "--b\r\nContent-Disposition: form-data; name=\"target_device_id\"\r\n\r\ndev-nas\r\n--b--",
          "multipart/form-data; boundary=b", {{"Origin", "casement://localhost"}});
  const json log = get(control(), "/requests").json()["requests"];
  // Exactly one entry: the fixture's fresh agent starts with an empty log, and the control call
  // that reads it is not listed.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/api/transfers/send");
  EXPECT_EQ(log[0]["origin"], "casement://localhost");
  EXPECT_EQ(log[0]["content_type"], "multipart/form-data; boundary=b");
  EXPECT_EQ(log[0]["fields"], json::parse(R"(["file","target_device_id"])"));
  EXPECT_EQ(log[0]["files"], json::parse(R"(["two words.txt"])"));
  // DELETE empties the log, which the next read confirms.
  EXPECT_EQ(request(control(), http::verb::delete_, "/requests").status, 204u);
  EXPECT_TRUE(get(control(), "/requests").json()["requests"].empty());
}

TEST_F(AgentTest, PushedFramesReachEverySocketUntilTheyAreClosedOrRefused) {
  EventSocket first(port());
  EventSocket second(port());
  EXPECT_EQ(get(control(), "/sockets").json()["open"], 2);

  const std::string frame = R"({"type":"channel_message","payload":{"channel_id":"general","payload":"hi"}})";
  EXPECT_EQ(post(control(), "/push", frame).json()["sent"], 2);
  EXPECT_EQ(first.read(), frame);
  EXPECT_EQ(second.read(), frame);
  // The push body is sent as it is, JSON or not, and still reaches both sockets.
  EXPECT_EQ(post(control(), "/push", "not json at all", "text/plain").json()["sent"], 2);
  EXPECT_EQ(first.read(), "not json at all");

  // The reply counts the sockets closed. Only first is checked for a clean close; second is left
  // to its destructor.
  EXPECT_EQ(post(control(), "/sockets/close", "").json()["closed"], 2);
  EXPECT_TRUE(first.closed_by_server());
  EXPECT_EQ(post(control(), "/sockets/refuse", R"({"refuse":true})").status, 200u);
  // While refusing, the usual target and another path both fail the handshake, so the constructor
  // throws.
  EXPECT_THROW(EventSocket{port()}, beast::system_error);
  EXPECT_THROW(EventSocket(port(), "/ws/other"), beast::system_error);
  EXPECT_EQ(post(control(), "/sockets/refuse", R"({"refuse":false})").status, 200u);
  EventSocket third(port());
  // Only third is open: the closed sockets are gone and the refused attempts never opened.
  EXPECT_EQ(get(control(), "/sockets").json()["open"], 1);
}

TEST_F(AgentTest, TrickledBodyAndHeldBackHandshakeArriveLateButWhole) {
  // trickle_ms paces the body one byte at a time. delay_ms on the WebSocket path holds back the
  // answer to the upgrade.
  ASSERT_EQ(post(control(), "/routes", R"([
    {"path": "/api/devices", "body": "[1,2]", "content_type": "application/json", "trickle_ms": 100},
    {"path": "/ws/local", "delay_ms": 400}
  ])").status, 204u);
  auto before = std::chrono::steady_clock::now();
  const Response devices = get(port(), "/api/devices");
  // The head at once, then one byte of "[1,2]" after each of five pauses.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(devices.status, 200u);
  EXPECT_EQ(devices.body, "[1,2]");

  before = std::chrono::steady_clock::now();
  EventSocket late(port());
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
  EXPECT_EQ(post(control(), "/push", "hi", "text/plain").json()["sent"], 1);
  EXPECT_EQ(late.read(), "hi");
  // A negative trickle is refused.
  EXPECT_EQ(post(control(), "/routes", R"({"path": "/api/devices", "trickle_ms": -1})").status, 400u);
}

TEST_F(AgentTest, FloodSendsNumberedFramesAtItsRateAndReportsItsEnd) {
  EventSocket socket(port());
  EXPECT_EQ(get(control(), "/flood").json()["running"], false);
  const auto before = std::chrono::steady_clock::now();
  // Each {{n}} in the frame becomes the frame's number, counting from 1 up to count, whether it
  // sits inside or outside a JSON string.
  const json started = post(control(), "/flood", R"({"frame": "{\"n\":{{n}},\"again\":\"{{n}}\"}", "count": 200, "per_second": 1000})").json();
  EXPECT_EQ(started["sockets"], 1);
  for (int n = 1; n <= 200; ++n) {
    const json frame = json::parse(socket.read());
    ASSERT_EQ(frame["n"], n);
    ASSERT_EQ(frame["again"], std::to_string(n));
  }
  // At 1000 a second, 200 frames need about 199 ms of pacing after the first. The bound of 190
  // leaves room for timer slack.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(190));
  const json report = get(control(), "/flood").json();
  EXPECT_EQ(report["sent"], 200);
  EXPECT_EQ(report["running"], false);
  // ended_ms is set once the flood has finished.
  EXPECT_TRUE(report["ended_ms"].is_number());

  // A frame that is not text goes as its JSON; a stop ends the flood where it is.
  post(control(), "/flood", R"({"frame": {"type": "transfer_offer"}, "count": 1000000, "per_second": 10})");
  EXPECT_EQ(socket.read(), R"({"type":"transfer_offer"})");
  // At 10 a second, a million frames would run for more than a day, so only the stop ends this
  // flood.
  EXPECT_EQ(request(control(), http::verb::delete_, "/flood").status, 204u);
  EXPECT_EQ(get(control(), "/flood").json()["running"], false);
  // A rate of 0 is refused with 400.
  EXPECT_EQ(post(control(), "/flood", R"({"frame": "x", "count": 5, "per_second": 0})").status, 400u);
}

}  // namespace
}  // namespace agent_test
