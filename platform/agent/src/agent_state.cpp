// What the agent knows and keeps, and the scenario files that replace parts of the demo.
#include "agent/agent_state.hpp"

#include <fstream>
#include <sstream>

#include <json_guard/json_guard.hpp>

#include "agent/demo_data.hpp"

namespace agent {

using json = nlohmann::json;

namespace {

// Per channel; keep_message drops the oldest message once a list grows past this.
constexpr std::size_t kept_messages_per_channel = 500;

// True only when the member exists, is a string and equals value exactly; a numeric id never
// matches.
bool has_key(const json& record, const char* key, const std::string& value) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() && *it == value;
}

}  // namespace

// Checks the whole object before anything is applied: the first bad member rejects it, so a
// rejected scenario changes nothing.
std::expected<Scenario, std::string> parse_scenario(const json& spec) {
  if (!spec.is_object()) return std::unexpected("a scenario is a JSON object");
  Scenario scenario;
  for (const auto& [key, value] : spec.items()) {
    if (key == "status") {
      scenario.status = value;
    } else if (key == "devices" || key == "transfers" || key == "channels") {
      if (!value.is_array()) return std::unexpected("\"" + key + "\" must be a list");
      (key == "devices" ? scenario.devices : key == "transfers" ? scenario.transfers : scenario.channels) = value;
    } else if (key == "topology") {
      scenario.topology = value;
    } else if (key == "routes") {
      if (!value.is_array()) return std::unexpected("\"routes\" must be a list");
      // Each route must parse; one bad route fails the whole scenario.
      for (const auto& route : value) {
        auto entry = parse_route_override(route);
        if (!entry) return std::unexpected("routes: " + entry.error());
        scenario.routes.push_back(std::move(*entry));
      }
    } else if (key == "demo_messages" || key == "refuse_sockets") {
      if (!value.is_boolean()) return std::unexpected("\"" + key + "\" must be true or false");
      (key == "demo_messages" ? scenario.demo_messages : scenario.refuse_sockets) = value.get<bool>();
    } else {
      // Unknown members are errors, not ignored, so a misspelt key is reported rather than
      // silently having no effect.
      return std::unexpected("unknown scenario member \"" + key + "\"");
    }
  }
  return scenario;
}

// Errors carry the path so a failing startup reports which file was wrong.
std::expected<Scenario, std::string> load_scenario_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot read scenario file " + path);
  std::stringstream text;
  text << file.rdbuf();
  // The file is read whole, then parsed with json_guard; its failure is described in the message.
  auto spec = json_guard::parse(text.str());
  if (!spec) return std::unexpected("scenario file " + path + " " + std::string(json_guard::describe(spec.error())));
  auto scenario = parse_scenario(*spec);
  if (!scenario) return std::unexpected(path + ": " + scenario.error());
  return scenario;
}

AgentState::AgentState()
    : m_status(demo_status()), m_transfers(demo_transfers(Clock::now())), m_channels(demo_channels()) {}

// Only members the scenario sets are replaced; absent ones keep their current value, so scenarios
// layer on top of each other.
void AgentState::apply(const Scenario& scenario) {
  if (scenario.status) m_status = *scenario.status;
  if (scenario.devices) m_devices = *scenario.devices;
  if (scenario.topology) m_topology = *scenario.topology;
  if (scenario.transfers) m_transfers = *scenario.transfers;
  if (scenario.channels) m_channels = *scenario.channels;
}

// Without a scenario list the demo devices are rebuilt on each call, so their last-seen times stay
// relative to now.
json AgentState::devices(Clock::time_point now) const { return m_devices ? *m_devices : demo_devices(now); }

json AgentState::topology(Clock::time_point now) const { return m_topology ? *m_topology : demo_topology(now); }

// Matches either "id" or "device_id" and returns a copy of the first match, in list order.
std::optional<json> AgentState::find_device(const std::string& id, Clock::time_point now) const {
  for (const auto& device : devices(now))
    if (device.is_object() && (has_key(device, "id", id) || has_key(device, "device_id", id))) return device;
  return std::nullopt;
}

// A channel can be named by its "id", "channel_id" or "name"; the pointer stays valid only until
// m_channels is next replaced.
json* AgentState::find_channel(const std::string& key) {
  for (auto& channel : m_channels)
    if (channel.is_object() &&
        (has_key(channel, "id", key) || has_key(channel, "channel_id", key) || has_key(channel, "name", key)))
      return &channel;
  return nullptr;
}

json* AgentState::find_transfer(const std::string& id) {
  for (auto& transfer : m_transfers)
    if (transfer.is_object() && has_key(transfer, "id", id)) return &transfer;
  return nullptr;
}

void AgentState::keep_message(const std::string& channel_key, json message) {
  auto& list = m_messages[channel_key];
  list.push_back(std::move(message));
  if (list.size() > kept_messages_per_channel) list.erase(list.begin());
}

// find, not operator[], so asking about an unknown channel adds no empty entry; the shared static
// empty list is returned instead.
const std::vector<json>& AgentState::messages(const std::string& channel_key) const {
  static const std::vector<json> none;
  const auto it = m_messages.find(channel_key);
  return it == m_messages.end() ? none : it->second;
}

}  // namespace agent
