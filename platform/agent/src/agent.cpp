// The agent stand-in as a whole: its state, both listeners, the event sockets, the demo's
// channel messages, the upload folder and the discovery file, on one I/O thread.
#include "agent/agent.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <boost/asio/post.hpp>

#include "agent/demo_data.hpp"
#include "agent/json_text.hpp"

namespace agent {

namespace fs = std::filesystem;

namespace {

// Time between two demo channel messages; each is scheduled only after the previous one has gone
// out.
constexpr auto demo_message_interval = std::chrono::seconds(4);

std::expected<fs::path, std::string> make_upload_dir() {
  std::string pattern = (fs::temp_directory_path() / "lumenvale-agent-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place with a unique name and creates the folder, so
  // pattern then holds the real path.
  if (!::mkdtemp(pattern.data())) return std::unexpected("cannot create a folder for uploads: " + std::string(std::strerror(errno)));
  return fs::path(pattern);
}

}  // namespace

// Order matters: the scenario file is read before any folder exists, so a bad scenario leaves
// nothing behind; any later failure destroys the new Agent, whose destructor removes the upload
// folder again.
std::expected<std::unique_ptr<Agent>, std::string> Agent::create(const Options& options) {
  Scenario startup;
  if (options.scenario_file) {
    auto loaded = load_scenario_file(*options.scenario_file);
    if (!loaded) return std::unexpected(loaded.error());
    startup = std::move(*loaded);
  }
  auto upload_dir = make_upload_dir();
  if (!upload_dir) return std::unexpected(upload_dir.error());
  std::unique_ptr<Agent> agent(new Agent(options, std::move(startup), std::move(*upload_dir)));

  auto listener = Listener::open(agent->m_io, options.port, agent->m_router);
  if (!listener) return std::unexpected(listener.error());
  agent->m_listener = std::move(*listener);
  if (options.control_port) {
    auto control = Listener::open(agent->m_io, *options.control_port, agent->m_control);
    if (!control) return std::unexpected("control interface: " + control.error());
    agent->m_control_listener = std::move(*control);
  }
  if (options.write_discovery) {
    const char* home = std::getenv("HOME");
    // Written only after the main listener is open, so the port recorded is the one actually in
    // use; with HOME unset the empty path makes write fail.
    auto discovery = DiscoveryFile::write(home ? home : "", agent->port());
    if (!discovery) return std::unexpected(discovery.error());
    agent->m_discovery = std::move(*discovery);
  }
  return agent;
}

Agent::Agent(const Options& options, Scenario startup, fs::path upload_dir)
    : m_options(options),
      m_startup(std::move(startup)),
      m_upload_dir(std::move(upload_dir)),
      m_flood(m_io, m_hub),
      m_router(m_io, m_state, m_overrides, m_log, m_hub, m_upload_dir),
      m_control(m_state, m_overrides, m_log, m_hub, m_flood, [this] { reset(); }),
      m_signals(m_io),
      m_demo_timer(m_io),
      m_demo_messages(m_startup.demo_messages.value_or(options.demo_messages)) {
  // The startup scenario is applied over the fresh demo state before any listener serves a
  // request.
  apply_scenario(m_startup, m_state, m_overrides, m_hub);
}

Agent::~Agent() {
  std::error_code ignored;
  fs::remove_all(m_upload_dir, ignored);
}

std::optional<std::uint16_t> Agent::control_port() const {
  if (!m_control_listener) return std::nullopt;
  return m_control_listener->port();
}

void Agent::stop_on_signals() {
  m_signals.add(SIGINT);
  m_signals.add(SIGTERM);
  // Cancelling the wait during shutdown delivers an error, which is ignored so shutdown does not
  // run twice.
  m_signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) shutdown();
  });
}

void Agent::run() {
  m_listener->run();
  if (m_control_listener) m_control_listener->run();
  if (m_demo_messages) schedule_demo_message();
  // Blocks on this thread until shutdown stops the context; every handler, route and timer runs
  // here.
  m_io.run();
}

// Posting hands the work to the I/O thread, so stop can be called from any other thread without
// touching state concurrently.
void Agent::stop() {
  boost::asio::post(m_io, [this] { shutdown(); });
}

void Agent::shutdown() {
  m_listener->stop();
  if (m_control_listener) m_control_listener->stop();
  m_hub.close_all();
  m_flood.stop();
  m_demo_timer.cancel();
  boost::system::error_code ignored;
  m_signals.cancel(ignored);
  // Stopping the context last makes run return even if cancelled handlers are still queued.
  m_io.stop();
}

void Agent::reset() {
  // A new AgentState regenerates the demo data with times counted from now.
  m_state = AgentState();
  m_overrides.clear();
  m_log.clear();
  m_flood.stop();
  // Refusal is cleared first so that only a refuse_sockets value in the startup scenario can set
  // it again.
  m_hub.set_refusing(false);
  apply_scenario(m_startup, m_state, m_overrides, m_hub);
}

void Agent::schedule_demo_message() {
  m_demo_timer.expires_after(demo_message_interval);
  m_demo_timer.async_wait([this](boost::system::error_code error) { on_demo_timer(error); });
}

void Agent::on_demo_timer(boost::system::error_code error) {
  // An error means the timer was cancelled by shutdown, which also ends the chain of messages.
  if (error) return;
  // The counter grows by one per tick, so the six canned messages repeat in turn.
  nlohmann::json message = demo_channel_message(m_demo_count++, Clock::now());
  // A scenario may have replaced the demo channels; the message then goes to the first one.
  if (!m_state.find_channel(message["channel_id"].get<std::string>())) {
    const auto& channels = m_state.channels();
    const nlohmann::json* first = channels.empty() ? nullptr : &channels.front();
    if (!first || !first->is_object() || !first->contains("id") || !(*first)["id"].is_string()) {
      // With no usable first channel the message is dropped, but the timer keeps running so
      // messages resume if a later scenario brings channels back.
      return schedule_demo_message();
    }
    message["channel_id"] = (*first)["id"];
  }
  // Kept under the id it was finally sent to, so the history matches what the broadcast carried.
  m_state.keep_message(message["channel_id"], message);
  m_hub.broadcast(json_text({{"type", "channel_message"}, {"payload", message}}));
  schedule_demo_message();
}

}  // namespace agent
