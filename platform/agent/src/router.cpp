// The agent's HTTP interface: status, devices, transfers (with uploads), channels, publish,
// exec, the event socket, CORS preflights, and the overrides tests put in place.
#include "agent/router.hpp"

#include <chrono>
#include <fstream>
#include <memory>

#include <boost/asio/steady_timer.hpp>
#include <json_guard/json_guard.hpp>

#include "agent/json_text.hpp"
#include "agent/simulated_shell.hpp"
#include "agent/text.hpp"

namespace agent {

using json = nlohmann::json;

namespace {

// A publish path has the shape /api/channels/<key>/publish.
constexpr std::string_view channels_prefix = "/api/channels/";
constexpr std::string_view publish_suffix = "/publish";

struct KnownPath {
  std::string_view path;
  std::string_view allow;
};
// Used only to build 405 replies. The lists leave out OPTIONS, which route appends.
constexpr KnownPath known_paths[] = {
    {"/api/status", "GET"},         {"/api/devices", "GET"},        {"/api/transfers", "GET"},
    {"/api/channels", "GET, POST"}, {"/api/mesh/topology", "GET"},  {"/api/transfers/send", "POST"},
    {"/api/exec", "POST"},          {"/ws/local", "GET"},
};

bool is_publish_path(std::string_view path) {
  // The size check requires at least one character between the prefix and the suffix, so
  // "/api/channels//publish" is not a publish path, while "/api/channels/x/publish" is.
  return path.size() > channels_prefix.size() + publish_suffix.size() && path.starts_with(channels_prefix) &&
         path.ends_with(publish_suffix);
}

std::string_view allowed_methods(std::string_view path) {
  for (const auto& known : known_paths)
    if (known.path == path) return known.allow;
  // An empty result means the path is unknown, and route then answers 404 instead of 405.
  return is_publish_path(path) ? "POST" : "";
}

// Only header names may be echoed back into Access-Control-Allow-Headers.
bool is_header_list(std::string_view text) {
  // Allows only letters, digits, '-', '_', ',' and spaces, so a list holding CR, LF or ':' falls
  // back to the default. The list must also be shorter than 1024 characters.
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ',' || c == ' '))
      return false;
  return text.size() < 1024;
}

// Answers any path the same way, known or not.
Reply preflight(const Request& request) {
  Reply reply;
  reply.status = 204;
  reply.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
  std::string headers = "Content-Type";
  if (!request.request_headers.empty() && is_header_list(request.request_headers)) {
    headers = request.request_headers;
    // Content-Type is always allowed, so "X-Token" becomes "Content-Type, X-Token".
    if (lower(headers).find("content-type") == std::string::npos) headers = "Content-Type, " + headers;
  }
  reply.headers.emplace_back("Access-Control-Allow-Headers", headers);
  reply.headers.emplace_back("Access-Control-Max-Age", "600");
  if (request.private_network) reply.headers.emplace_back("Access-Control-Allow-Private-Network", "true");
  return reply;
}

// The body as a JSON object, or the reply that says why it is not one.
std::expected<json, std::string> json_object(const Request& request) {
  auto body = json_guard::parse(request.body);
  // json_guard's description of the failure is appended to "Request body".
  if (!body) return std::unexpected("Request body " + std::string(json_guard::describe(body.error())));
  if (!body->is_object()) return std::unexpected("Request body must be a JSON object");
  return *std::move(body);
}

const FormPart* find_part(const std::vector<FormPart>& parts, std::string_view name) {
  // The first part with the name wins, and later duplicates are ignored.
  for (const auto& part : parts)
    if (part.name == name) return &part;
  return nullptr;
}

std::string text_of(const json& record, std::initializer_list<const char*> keys, const std::string& fallback) {
  for (const char* key : keys)
    if (auto it = record.find(key); it != record.end() && it->is_string()) return *it;
  return fallback;
}

bool is_online(const json& record) {
  const auto truthy = [&](const char* key) {
    const auto it = record.find(key);
    // Only a JSON true counts, so the string "true" or the number 1 leaves a device offline.
    return it != record.end() && it->is_boolean() && it->get<bool>();
  };
  return truthy("online") || truthy("is_online");
}

}  // namespace

Router::Router(boost::asio::io_context& io, AgentState& state, RouteOverrides& overrides, RequestLog& log,
               SocketHub& hub, std::filesystem::path upload_dir)
    : m_io(io), m_state(state), m_overrides(overrides), m_log(log), m_hub(hub), m_upload_dir(std::move(upload_dir)) {}

Reply Router::handle(const Request& request) {
  std::optional<std::vector<FormPart>> parts;
  std::optional<std::string> form_error;
  // The body is parsed as a form before routing, so the log can list field and file names. A parse
  // failure is kept for send_transfer, and the log then records the raw body.
  if (multipart_boundary(request.content_type)) {
    auto parsed = parse_multipart(request.content_type, request.body);
    if (parsed) parts = std::move(*parsed);
    else form_error = parsed.error();
  }
  // Every request is logged before it is answered, including preflights and overridden requests.
  m_log.add(request, parts ? &*parts : nullptr);

  if (request.method == "OPTIONS") return preflight(request);
  const RouteOverride* entry = m_overrides.find(request.method, request.path);
  // A replacing override skips route entirely, so none of its side effects happen: no upload
  // stored, no channel created.
  if (entry && RouteOverrides::replaces_reply(*entry)) return RouteOverrides::apply(*entry, {});
  Reply reply = route(request, parts ? &*parts : nullptr, form_error);
  return entry ? RouteOverrides::apply(*entry, std::move(reply)) : reply;
}

SocketAnswer Router::check_socket(const Request& request) {
  // Socket upgrades are logged too, without form parts.
  m_log.add(request, nullptr);
  const RouteOverride* entry = m_overrides.find(request.method, request.path);
  if (entry && RouteOverrides::replaces_reply(*entry)) return {RouteOverrides::apply(*entry, {})};
  if (request.path != "/ws/local") return {error_reply(404, "No event socket at " + request.path)};
  if (m_hub.refusing()) return {error_reply(503, "Event socket is refusing connections")};
  // An empty reply accepts the upgrade. Only the delay is taken from an override that does not
  // replace the reply.
  return {std::nullopt, entry ? entry->delay : std::chrono::milliseconds(0)};
}

Reply Router::route(const Request& request, const std::vector<FormPart>* parts,
                    const std::optional<std::string>& form_error) {
  // One timestamp serves the whole request, so the views derived from it agree.
  const auto now = Clock::now();
  const std::string& path = request.path;
  const std::string& method = request.method;

  if (method == "GET") {
    if (path == "/api/status") return json_reply(200, json_text(m_state.status()));
    if (path == "/api/devices") return json_reply(200, json_text({{"devices", m_state.devices(now)}}));
    if (path == "/api/transfers") return json_reply(200, json_text({{"transfers", m_state.transfers()}}));
    if (path == "/api/channels") return json_reply(200, json_text({{"channels", m_state.channels()}}));
    if (path == "/api/mesh/topology") return json_reply(200, json_text(m_state.topology(now)));
    // A plain GET on the socket path, sent without an upgrade, gets 426.
    if (path == "/ws/local") return error_reply(426, "Upgrade to a WebSocket to read events");
  } else if (method == "POST") {
    if (path == "/api/transfers/send") return send_transfer(parts, form_error);
    if (path == "/api/channels") return create_channel(request);
    if (path == "/api/exec") return exec(request);
    if (is_publish_path(path))
      return publish(path.substr(channels_prefix.size(), path.size() - channels_prefix.size() - publish_suffix.size()),
                     request);
  }

  // A known path with a wrong method gets 405 with an Allow header. For example, DELETE
  // /api/status gets "Allow: GET, OPTIONS".
  if (const auto allow = allowed_methods(path); !allow.empty()) {
    Reply reply = error_reply(405, "Method " + method + " is not allowed on " + path);
    reply.headers.emplace_back("Allow", std::string(allow) + ", OPTIONS");
    return reply;
  }
  return error_reply(404, "Not found: " + path);
}

Reply Router::send_transfer(const std::vector<FormPart>* parts, const std::optional<std::string>& form_error) {
  // A malformed form is reported first. A request with no parts was not multipart at all, so it
  // gets 415.
  if (form_error) return error_reply(400, "Malformed form data: " + *form_error);
  if (!parts) return error_reply(415, "Expected multipart/form-data");
  const FormPart* file = find_part(*parts, "file");
  if (!file || !file->filename || file->filename->empty())
    return error_reply(400, "A \"file\" field with a file name is required");
  const FormPart* target = find_part(*parts, "target_device_id");
  // The target id is trimmed, so a value of only whitespace counts as missing.
  const std::string target_id = target ? trim(target->data) : "";
  if (target_id.empty()) return error_reply(400, "A \"target_device_id\" field is required");
  const auto now = Clock::now();
  const auto device = m_state.find_device(target_id, now);
  if (!device) return error_reply(404, "Unknown device: " + target_id);

  // The stored copy is named by the transfer id alone, so no client-given name reaches a path.
  const std::string id = m_state.next_transfer_id();
  std::ofstream out(m_upload_dir / id, std::ios::binary);
  out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
  out.close();
  // The stream state is checked after close(), so a failure to open, write or flush the file gives
  // 507.
  if (!out) return error_reply(507, "Could not store the upload");

  json record = {
      {"id", id},
      {"filename", *file->filename},
      {"from_device", local_name()},
      {"to_device", text_of(*device, {"name", "device_name", "hostname"}, target_id)},
      {"target_device_id", target_id},
      {"size", file->data.size()},
      {"status", "sending"},
      {"created_at", epoch_ms(now)},
  };
  auto& transfers = m_state.transfers();
  // Inserted at the front, so the transfer list shows the newest first.
  transfers.insert(transfers.begin(), record);
  // Socket clients hear of the offer before the HTTP reply goes out.
  m_hub.broadcast(json_text({{"type", "transfer_offer"}, {"payload", record}}));

  // Each transfer moves on by itself: sending, then in progress, then completed.
  const auto later = [this, id](std::chrono::milliseconds delay, const char* status) {
    // Each handler holds the shared_ptr to its own timer, which keeps the timer alive. The handler
    // also captures this, so the Router must outlive any timer still pending.
    auto timer = std::make_shared<boost::asio::steady_timer>(m_io, delay);
    timer->async_wait([this, timer, id, status](boost::system::error_code error) {
      // An error, such as an aborted wait, leaves the status as it is.
      if (!error) advance_transfer(id, status);
    });
  };
  // Both timers start now and run independently: in_progress after 800 ms, completed after 2500
  // ms.
  later(std::chrono::milliseconds(800), "in_progress");
  later(std::chrono::milliseconds(2500), "completed");
  return json_reply(200, json_text(record));
}

void Router::advance_transfer(const std::string& id, const char* status) {
  // An id that is no longer found is ignored.
  if (json* transfer = m_state.find_transfer(id)) (*transfer)["status"] = status;
}

Reply Router::create_channel(const Request& request) {
  auto body = json_object(request);
  if (!body) return error_reply(400, body.error());
  const auto name = body->find("name");
  if (name == body->end() || !name->is_string() || trim(name->get<std::string>()).empty())
    return error_reply(400, "A channel needs a non-empty \"name\"");
  // Checked and stored trimmed, so "  ops " yields the id and name "ops".
  const std::string trimmed = trim(name->get<std::string>());
  // A name that find_channel already matches is refused with 409.
  if (m_state.find_channel(trimmed)) return error_reply(409, "Channel \"" + trimmed + "\" already exists");
  json channel = {{"id", trimmed}, {"name", trimmed}};
  m_state.channels().push_back(channel);
  return json_reply(201, json_text(channel));
}

Reply Router::publish(const std::string& raw_key, const Request& request) {
  // A key with a slash comes from a deeper path, so it gets the same 404 as an unknown route.
  if (raw_key.find('/') != std::string::npos) return error_reply(404, "Not found: /api/channels/" + raw_key + "/publish");
  // Decoding happens after the slash check, so an encoded %2F reaches find_channel as '/'.
  const auto key = percent_decode(raw_key);
  if (!key || key->empty()) return error_reply(400, "Malformed channel key");
  const json* channel = m_state.find_channel(*key);
  if (!channel) return error_reply(404, "Unknown channel: " + *key);
  auto body = json_object(request);
  if (!body) return error_reply(400, body.error());
  const auto payload = body->find("payload");
  // The payload may be any JSON value, null included. Only a missing member is refused.
  if (payload == body->end()) return error_reply(400, "A \"payload\" member is required");

  // The message is stored under the channel's own id when it has one, else under the decoded key.
  const std::string channel_id = text_of(*channel, {"id", "channel_id", "name"}, *key);
  // Kept, but not sent back over the event socket: the page shows its own copy already.
  m_state.keep_message(channel_id, {{"channel_id", channel_id},
                                    {"payload", *payload},
                                    {"sent_at", iso_time(Clock::now())},
                                    {"from_device", local_name()}});
  return json_reply(200, json_text({{"ok", true}}));
}

Reply Router::exec(const Request& request) {
  auto body = json_object(request);
  // Unlike the other routes, exec answers errors in plain text. Only success is JSON.
  if (!body) return text_reply(400, body.error());
  const auto device_id = body->find("device_id");
  const auto command = body->find("command");
  if (device_id == body->end() || !device_id->is_string() || device_id->get<std::string>().empty())
    return text_reply(400, "A \"device_id\" is required");
  if (command == body->end() || !command->is_string() || trim(command->get<std::string>()).empty())
    return text_reply(400, "A \"command\" is required");
  const auto now = Clock::now();
  const auto device = m_state.find_device(*device_id, now);
  if (!device) return text_reply(404, "Device not found: " + device_id->get<std::string>());
  if (!is_online(*device))
    return text_reply(503, "Device is offline: " + text_of(*device, {"name", "device_name", "hostname"}, *device_id));
  // The command is trimmed before it is simulated.
  const ShellOutput output = simulate_command(*device, trim(command->get<std::string>()), now);
  return json_reply(200, json_text({{"stdout", output.stdout_text},
                                    {"stderr", output.stderr_text},
                                    {"exit_code", output.exit_code}}));
}

// Falls back to "this-device" when the status holds neither name as a string.
std::string Router::local_name() const { return text_of(m_state.status(), {"device_name", "deviceName"}, "this-device"); }

}  // namespace agent
