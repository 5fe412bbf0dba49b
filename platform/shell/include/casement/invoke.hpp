// A page's call over the bridge: the command, its arguments, and the one-shot reply.
#pragma once

#include <casement/permissions.hpp>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace casement {

// Arguments arrive as JSON (normally an object keyed by argument name) or as raw bytes.
using InvokePayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Answers a page's pending call exactly once, from any thread; later answers are ignored.
// The bridge supplies the delivery, which hands the answer to the main thread.
class Reply {
 public:
  using Deliver = std::function<void(bool resolved, std::string json_text)>;

  Reply() = default;
  explicit Reply(Deliver deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

  void resolve(const nlohmann::json& value) const { answer(true, value); }
  void reject(const nlohmann::json& value) const { answer(false, value); }
  bool answered() const { return !m_state || m_state->answered.load(); }

 private:
  struct State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    Deliver deliver;
    std::atomic<bool> answered{false};
  };

  void answer(bool resolved, const nlohmann::json& value) const {
    if (!m_state || m_state->answered.exchange(true)) return;
    m_state->deliver(resolved, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

  std::shared_ptr<State> m_state;
};

struct Invoke {
  std::string command;
  InvokePayload payload;
  Reply reply;
  std::vector<CommandGrant> grants;
};

// The error text the bridge gives when an argument cannot be decoded.
std::string argument_error(std::string_view command, std::string_view argument, std::string_view reason);

}  // namespace casement
