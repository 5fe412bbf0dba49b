// The demo mesh: a handful of devices, their topology, channels and a transfer history, with
// times worked out against the moment they are read so that "seconds ago" stays true.
#include "agent/demo_data.hpp"

#include <array>
#include <string_view>

#include "agent/text.hpp"

namespace agent {
namespace {

using json = nlohmann::json;
using std::chrono::seconds;

// One canned peer; the *_ago_s fields are offsets from the moment the data is read.
struct Peer {
  std::string_view id;
  std::string_view name;
  std::string_view os;
  std::string_view ip;
  bool online;
  long long seen_ago_s;       // last seen
  // 0 means never, so the topology leaves last_handshake out for that peer.
  long long handshake_ago_s;  // 0 means never
  // Byte counters reported as they stand in the topology.
  long long rx_bytes;
  long long tx_bytes;
};

// Online peers with fresh handshakes (under a minute) and two online ones gone stale, so that
// the topology shows both kinds of link; offline peers last seen minutes, hours and days ago.
constexpr std::array<Peer, 8> peers{{
    {"dev-ines-mbp", "ines-macbook", "darwin", "100.64.0.2", true, 4, 8, 734'003'200, 96'468'992},
    {"dev-nas", "basement-nas", "linux", "100.64.0.3", true, 37, 25, 18'253'611'008, 2'147'483'648},
    {"dev-pixel", "pixel-8", "android", "100.64.0.6", true, 52, 44, 52'428'800, 12'582'912},
    {"dev-gaming", "gaming-rig", "windows", "100.64.0.4", true, 180, 140, 3'221'225'472, 419'430'400},
    {"dev-ci", "ci-runner-01", "freebsd", "100.64.0.9", true, 1'500, 610, 987'654'321, 1'234'567'890},
    {"dev-office", "office-desktop", "windows", "100.64.0.7", false, 5 * 3600 + 720, 5 * 3600 + 800, 1'048'576, 524'288},
    {"dev-garden-pi", "garden-pi", "linux", "100.64.0.5", false, 2 * 3600, 2 * 3600 + 30, 8'912'896, 3'145'728},
    {"dev-studio", "studio-imac", "darwin", "100.64.0.8", false, 3 * 86'400 + 4'000, 0, 0, 0},
}};

// The local device, listed in status and as the first topology node but not among the devices.
constexpr std::string_view local_id = "dev-atlas";
constexpr std::string_view local_name = "atlas-workstation";

}  // namespace

// Fixed values that do not depend on time.
json demo_status() {
  return {
      {"device_name", local_name},
      {"device_id", local_id},
      {"virtual_ip", "100.64.0.1"},
      {"token", "lvt_4f9c2e71b8d04a6e9a35c0d2e18b7f63"},
      {"version", "0.9.4"},
      {"network", "home-mesh"},
      {"online", true},
  };
}

// last_seen is in epoch milliseconds: a peer seen 37 s ago gets epoch_ms(now) minus 37000.
json demo_devices(Clock::time_point now) {
  json list = json::array();
  for (const Peer& peer : peers) {
    list.push_back({
        {"id", peer.id},
        {"name", peer.name},
        {"online", peer.online},
        {"virtual_ip", peer.ip},
        {"os", peer.os},
        {"last_seen", epoch_ms(now - seconds(peer.seen_ago_s))},
    });
  }
  return list;
}

json demo_topology(Clock::time_point now) {
  // last_handshake is in whole Unix seconds, unlike last_seen in milliseconds; a handshake 25 s
  // ago gives epoch_ms(now) / 1000 - 25.
  const auto unix_seconds = [&](long long ago) { return epoch_ms(now) / 1000 - ago; };
  json nodes = json::array();
  // The local node has no handshake with itself.
  nodes.push_back({{"id", local_id}, {"name", local_name}, {"online", true}, {"virtual_ip", "100.64.0.1"},
                   {"rx_bytes", 24'159'191'040LL}, {"tx_bytes", 4'404'019'200LL}});
  for (const Peer& peer : peers) {
    json node = {{"id", peer.id},          {"name", peer.name},
                 {"online", peer.online},  {"virtual_ip", peer.ip},
                 {"rx_bytes", peer.rx_bytes}, {"tx_bytes", peer.tx_bytes}};
    // A peer with handshake_ago_s of 0 gets no last_handshake member at all rather than a zero
    // time.
    if (peer.handshake_ago_s > 0) node["last_handshake"] = unix_seconds(peer.handshake_ago_s);
    nodes.push_back(std::move(node));
  }
  // Nodes list the local device first, then the peers in table order.
  return {{"network", "home-mesh"}, {"nodes", std::move(nodes)}};
}

// created_at is epoch milliseconds, newest transfer first; each call recomputes them so a transfer
// "20 seconds ago" stays 20 seconds old.
json demo_transfers(Clock::time_point now) {
  const auto at = [&](long long ago) { return epoch_ms(now - seconds(ago)); };
  return json::array({
      {{"id", "tr-1006"}, {"filename", "holiday-photos.zip"}, {"from_device", local_name}, {"to_device", "ines-macbook"},
       {"size", 734'003'200}, {"status", "sending"}, {"created_at", at(20)}},
      {{"id", "tr-1005"}, {"filename", "backup-2024-05.tar.gz"}, {"from_device", local_name}, {"to_device", "basement-nas"},
       {"size", 5'368'709'120LL}, {"status", "in_progress"}, {"created_at", at(300)}},
      {{"id", "tr-1004"}, {"filename", "invoice-0412.pdf"}, {"from_device", "office-desktop"}, {"to_device", local_name},
       {"size", 182'272}, {"status", "pending"}, {"created_at", at(1'800)}},
      {{"id", "tr-1003"}, {"filename", "game-save.dat"}, {"from_device", local_name}, {"to_device", "gaming-rig"},
       {"size", 24'117'248}, {"status", "failed"}, {"created_at", at(7'200)}},
      {{"id", "tr-1002"}, {"filename", "notes.md"}, {"from_device", "pixel-8"}, {"to_device", local_name},
       {"size", 1'536}, {"status", "completed"}, {"created_at", at(86'400)}},
      {{"id", "tr-1001"}, {"filename", "build-artifacts.tar"}, {"from_device", "ci-runner-01"}, {"to_device", local_name},
       {"size", 157'286'400}, {"status", "completed"}, {"created_at", at(3 * 86'400)}},
  });
}

// Each channel's id equals its name, so a lookup by either finds it.
json demo_channels() {
  return json::array({
      {{"id", "general"}, {"name", "general"}, {"description", "Everything and nothing"}},
      {{"id", "alerts"}, {"name", "alerts"}, {"description", "Sensor and service alerts"}},
      {{"id", "deployments"}, {"name", "deployments"}, {"description", "Build and release news"}},
  });
}

// Payloads are deliberately mixed: text, objects and a bare number, so a reader must handle every
// kind.
json demo_channel_message(std::size_t n, Clock::time_point now) {
  // Built once on first call; each call copies an entry before adding the time.
  static const std::array<json, 6> messages{{
      {{"channel_id", "general"}, {"from_device", "ines-macbook"}, {"payload", "Anyone up for lunch at 12:30?"}},
      {{"channel_id", "alerts"}, {"from_device", "garden-pi"},
       {"payload", {{"sensor", "soil-moisture"}, {"value", 18}, {"unit", "%"}, {"level", "warning"}}}},
      {{"channel_id", "deployments"}, {"from_device", "ci-runner-01"},
       {"payload", {{"build", 1287}, {"branch", "main"}, {"result", "passed"}, {"duration_s", 412}}}},
      {{"channel_id", "general"}, {"from_device", "pixel-8"}, {"payload", "On my way, 10 minutes."}},
      {{"channel_id", "alerts"}, {"from_device", "basement-nas"},
       {"payload", {{"disk", "/dev/sdb"}, {"used_percent", 91}, {"level", "critical"}}}},
      {{"channel_id", "general"}, {"from_device", "gaming-rig"}, {"payload", 42}},
  }};
  // Cycles through the six entries: n = 7 gives 7 % 6 = 1, the second entry.
  json message = messages[n % messages.size()];
  // The send time is stamped per copy as an ISO text, unlike the numeric times elsewhere.
  message["sent_at"] = iso_time(now);
  return message;
}

}  // namespace agent
