// What the agent knows and keeps: its status, the devices, topology, transfers, channels and
// the messages posted to them; demo records unless a scenario replaces them.
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/route_overrides.hpp"

namespace agent {

using Clock = std::chrono::system_clock;

// A scenario file: each member present replaces that part of the demo, e.g.
// {"status": {...}, "devices": [...], "transfers": [...], "channels": [...],
//  "topology": {...}, "routes": [override, ...], "demo_messages": false, "refuse_sockets": false}
struct Scenario {
  std::optional<nlohmann::json> status, devices, transfers, channels, topology;
  std::vector<RouteOverride> routes;
  std::optional<bool> demo_messages, refuse_sockets;
};
std::expected<Scenario, std::string> parse_scenario(const nlohmann::json& spec);
std::expected<Scenario, std::string> load_scenario_file(const std::string& path);

class AgentState {
 public:
  AgentState();  // the demo
  void apply(const Scenario& scenario);

  const nlohmann::json& status() const { return m_status; }
  nlohmann::json devices(Clock::time_point now) const;
  nlohmann::json topology(Clock::time_point now) const;
  nlohmann::json& transfers() { return m_transfers; }
  nlohmann::json& channels() { return m_channels; }

  // The device whose `id` or `device_id` is `id`, from the current list.
  std::optional<nlohmann::json> find_device(const std::string& id, Clock::time_point now) const;
  // The channel whose `id`, `channel_id` or `name` is `key`.
  nlohmann::json* find_channel(const std::string& key);
  nlohmann::json* find_transfer(const std::string& id);

  void keep_message(const std::string& channel_key, nlohmann::json message);
  const std::vector<nlohmann::json>& messages(const std::string& channel_key) const;
  std::string next_transfer_id() { return "tr-" + std::to_string(m_next_transfer++); }

 private:
  nlohmann::json m_status;
  std::optional<nlohmann::json> m_devices, m_topology;
  nlohmann::json m_transfers, m_channels;
  std::map<std::string, std::vector<nlohmann::json>> m_messages;
  unsigned m_next_transfer = 2001;
};

}  // namespace agent
