// The agent's routes over real loopback sockets: record shapes, CORS, uploads, exec, bad input.
#include <thread>

#include "agent_fixture.hpp"

namespace agent_test {
namespace {

using nlohmann::json;

// Builds two parts, a file and a target_device_id field, with the boundary named in form_type. The
// filename goes in unescaped, so it must not contain a double quote.
std::string form(const std::string& filename, const std::string& data, const std::string& target) {
  return "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data +
         "\r\n--B0undary\r\nContent-Disposition: form-data; name=\"target_device_id\"\r\n\r\n" + target +
         "\r\n--B0undary--\r\n";
}
const std::string form_type = "multipart/form-data; boundary=B0undary";

// True only when every listed key is present; the values are not checked.
bool has_all(const json& record, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!record.contains(key)) return false;
  return true;
}

// Checks the default demo data as well as its keys: at least six devices, both online and offline
// ones, at least four systems, and transfers in exactly five states.
TEST_F(AgentTest, ListRoutesAnswerWithTheRecordKeysThePageReads) {
  const json status = get(port(), "/api/status").json();
  EXPECT_TRUE(has_all(status, {"device_name", "device_id", "virtual_ip", "token", "version", "network"}));

  const json devices = get(port(), "/api/devices").json()["devices"];
  ASSERT_GE(devices.size(), 6u);
  std::set<std::string> systems;
  bool online = false, offline = false;
  for (const auto& device : devices) {
    EXPECT_TRUE(has_all(device, {"id", "name", "online", "virtual_ip", "os", "last_seen"})) << device;
    systems.insert(device["os"].get<std::string>());
    (device["online"].get<bool>() ? online : offline) = true;
  }
  EXPECT_TRUE(online && offline);
  EXPECT_TRUE(systems.contains("darwin") && systems.contains("linux") && systems.contains("windows"));
  EXPECT_GE(systems.size(), 4u);

  std::set<std::string> states;
  const json transfers = get(port(), "/api/transfers").json()["transfers"];
  for (const auto& transfer : transfers) {
    EXPECT_TRUE(has_all(transfer, {"id", "filename", "from_device", "to_device", "size", "status"})) << transfer;
    states.insert(transfer["status"].get<std::string>());
  }
  EXPECT_EQ(states, (std::set<std::string>{"completed", "failed", "pending", "in_progress", "sending"}));

  const json channels = get(port(), "/api/channels").json()["channels"];
  for (const auto& channel : channels)
    EXPECT_TRUE(has_all(channel, {"id", "name"}));

  // Converts the agent's clock to seconds so it can be compared with last_handshake, which is read
  // as seconds.
  const auto now_s = agent::epoch_ms(agent::Clock::now()) / 1000;
  int fresh = 0, stale = 0;
  const json nodes = get(port(), "/api/mesh/topology").json()["nodes"];
  for (const auto& node : nodes) {
    EXPECT_TRUE(has_all(node, {"id", "name", "online", "rx_bytes", "tx_bytes"})) << node;
    // Counts only online nodes that have a handshake. Under 60 seconds ago is fresh, anything
    // older is stale.
    if (node.contains("last_handshake") && node["online"].get<bool>())
      (now_s - node["last_handshake"].get<long long>() < 60 ? fresh : stale)++;
  }
  EXPECT_GE(fresh, 1);
  EXPECT_GE(stale, 2);  // two stale online ends make a stale link
}

TEST_F(AgentTest, AnswersPreflightsAndCrossOriginRequestsFromAnyOrigin) {
  // A preflight has no body, so the empty content type is never sent.
  const Response preflight = request(port(), http::verb::options, "/api/channels/general/publish", "", "",
                                     {{"Origin", "casement://localhost"},
                                      {"Access-Control-Request-Method", "POST"},
                                      {"Access-Control-Request-Headers", "content-type"}});
  EXPECT_EQ(preflight.status, 204u);
  EXPECT_EQ(preflight.headers.at("Access-Control-Allow-Origin"), "*");
  EXPECT_NE(preflight.headers.at("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  // Lower-cases the allowed headers so the check does not depend on the case the agent uses.
  EXPECT_NE(agent::lower(preflight.headers.at("Access-Control-Allow-Headers")).find("content-type"), std::string::npos);

  // A plain request from an unrelated origin still gets the wildcard.
  const Response plain = request(port(), http::verb::get, "/api/status", "", "", {{"Origin", "http://127.0.0.1:5"}});
  EXPECT_EQ(plain.headers.at("Access-Control-Allow-Origin"), "*");
}

TEST_F(AgentTest, UploadKeepsAFileNameWithSpacesAndAccentsAndMovesToCompleted) {
  // A name with spaces, an apostrophe and multibyte UTF-8 bytes. It must come back unchanged
  // through the form and the JSON reply.
  const std::string name = "Ma photo d'\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.jpg";
  // The socket is opened before the upload so it receives the offer frame.
  EventSocket socket(port());
  const Response sent = post(port(), "/api/transfers/send", form(name, std::string(3000, 'x'), "dev-nas"), form_type);
  ASSERT_EQ(sent.status, 200u) << sent.body;
  const json record = sent.json();
  EXPECT_EQ(record["filename"], name);
  EXPECT_EQ(record["size"], 3000);
  // The upload is accepted in the sending state and moves on in the background.
  EXPECT_EQ(record["status"], "sending");

  const json offer = json::parse(socket.read());
  EXPECT_EQ(offer["type"], "transfer_offer");
  EXPECT_EQ(offer["payload"]["id"], record["id"]);

  // The new transfer is listed first.
  const json first = get(port(), "/api/transfers").json()["transfers"][0];
  EXPECT_EQ(first["filename"], name);
  std::string status;
  // Polls up to 60 times at 100 ms, about six seconds in all, for completed.
  for (int i = 0; i < 60 && status != "completed"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    status = get(port(), "/api/transfers").json()["transfers"][0]["status"];
  }
  EXPECT_EQ(status, "completed");
}

TEST_F(AgentTest, ChannelsArePublishedToByTheirPercentDecodedKeyWithoutAnEcho) {
  EXPECT_EQ(post(port(), "/api/channels", R"({"name":"  Team Chat \u00e9 "})").status, 201u);
  bool listed = false;
  const json channels = get(port(), "/api/channels").json()["channels"];
  for (const auto& channel : channels)
    listed = listed || channel["name"] == "Team Chat \xC3\xA9";
  EXPECT_TRUE(listed);

  EventSocket socket(port());
  // The channel key in the path is percent-decoded and then matched against the stored name.
  EXPECT_EQ(post(port(), "/api/channels/Team%20Chat%20%C3%A9/publish", R"({"payload":{"n":1}})").status, 200u);
  EXPECT_EQ(post(port(), "/api/channels/nowhere/publish", R"({"payload":1})").status, 404u);
  // The first frame after the publish is one pushed by us, so no echo came before it.
  Response pushed = post(control(), "/push", R"({"type":"marker","payload":null})");
  // sent is 1, which shows this socket is the only one open.
  EXPECT_EQ(pushed.json()["sent"], 1);
  EXPECT_EQ(json::parse(socket.read())["type"], "marker");
}

TEST_F(AgentTest, ExecAnswersFromItsTableAndNeverRunsAnything) {
  // The command is trimmed before it is looked up in the table.
  const json known = post(port(), "/api/exec", R"({"device_id":"dev-nas","command":"  hostname "})").json();
  EXPECT_EQ(known["stdout"], "basement-nas\n");
  EXPECT_EQ(known["stderr"], "");
  // The shell syntax is not run: the whole text is treated as one unknown command.
  const json unknown = post(port(), "/api/exec", R"({"device_id":"dev-nas","command":"touch /tmp/x; rm -rf ~"})").json();
  EXPECT_EQ(unknown["stdout"], "");
  EXPECT_NE(unknown["stderr"].get<std::string>().find("command not found"), std::string::npos);

  const Response missing = post(port(), "/api/exec", R"({"device_id":"ghost","command":"ls"})");
  EXPECT_EQ(missing.status, 404u);
  // rfind at position 0 checks that Content-Type starts with text/plain, which allows a charset
  // after it.
  EXPECT_EQ(missing.headers.at("Content-Type").rfind("text/plain", 0), 0u);
  EXPECT_NE(missing.body.find("ghost"), std::string::npos);
}

TEST_F(AgentTest, BadInputGetsAClientErrorAndTheAgentKeepsServing) {
  // The header claims 70 * 1024 * 1024 = 73,400,320 bytes, and the matching case below sends that
  // many x bytes after it.
  const std::string big_header = "POST /api/transfers/send HTTP/1.1\r\nHost: x\r\nContent-Type: " + form_type +
                                 "\r\nContent-Length: " + std::to_string(70 * 1024 * 1024) + "\r\n\r\n";
  const struct {
    const char* what;
    // Each case is a closure, so a throw from the client happens inside ASSERT_NO_THROW.
    std::function<Response()> send;
    unsigned status;
  } cases[] = {
      {"malformed JSON", [&] { return post(port(), "/api/channels", "{name:"); }, 400},
      {"JSON that is not an object", [&] { return post(port(), "/api/channels", "[1]"); }, 400},
      {"blank channel name", [&] { return post(port(), "/api/channels", R"({"name":"   "})"); }, 400},
      {"duplicate channel", [&] { return post(port(), "/api/channels", R"({"name":"general"})"); }, 409},
      {"publish without payload", [&] { return post(port(), "/api/channels/general/publish", "{}"); }, 400},
      {"bad escape in key", [&] { return post(port(), "/api/channels/%zz/publish", R"({"payload":1})"); }, 400},
      {"exec without command", [&] { return post(port(), "/api/exec", R"({"device_id":"dev-nas"})"); }, 400},
      {"exec on offline device", [&] { return post(port(), "/api/exec", R"({"device_id":"dev-studio","command":"ls"})"); }, 503},
      {"upload that is not a form", [&] { return post(port(), "/api/transfers/send", "{}"); }, 415},
      {"truncated form", [&] { return post(port(), "/api/transfers/send", "--B0undary\r\nContent-Dis", form_type); }, 400},
      {"form without file", [&] { return post(port(), "/api/transfers/send", "--B0undary--", form_type); }, 400},
      {"upload to unknown device", [&] { return post(port(), "/api/transfers/send", form("a.txt", "x", "ghost"), form_type); }, 404},
      {"upload over the limit", [&] { return send_raw(port(), big_header + std::string(70 * 1024 * 1024, 'x')); }, 413},
      {"malformed request line", [&] { return send_raw(port(), "GARBAGE\r\n\r\n"); }, 400},
      {"unknown route", [&] { return get(port(), "/api/nothing"); }, 404},
      {"wrong method", [&] { return request(port(), http::verb::delete_, "/api/devices"); }, 405},
  };
  for (const auto& c : cases) {
    Response reply;
    // A throw here means the connection failed instead of returning a reply.
    ASSERT_NO_THROW(reply = c.send()) << c.what;
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    // Every error reply must carry a body.
    EXPECT_FALSE(reply.body.empty()) << c.what;
  }
  // After all the cases, the agent still answers.
  EXPECT_EQ(get(port(), "/api/status").status, 200u);
}

}  // namespace
}  // namespace agent_test
