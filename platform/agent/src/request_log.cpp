// The log of requests the agent received, which tests read to see what the page sent.
#include "agent/request_log.hpp"

#include <chrono>

namespace agent {
namespace {
constexpr std::size_t max_entries = 10'000;
constexpr std::size_t max_logged_body = 64 * 1024;
}  // namespace

void RequestLog::add(const Request& request, const std::vector<FormPart>* parts) {
  const auto query_at = request.target.find('?');
  nlohmann::json entry = {
      {"method", request.method},
      {"path", request.path},
      {"query", query_at == std::string::npos ? "" : request.target.substr(query_at + 1)},
      {"origin", request.origin},
      {"content_type", request.content_type},
      // Wall-clock arrival in milliseconds since the epoch, so that timings can be taken from
      // a process start without polling the log.
      {"time_ms", std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count()},
  };
  if (parts) {
    auto fields = nlohmann::json::array();
    auto files = nlohmann::json::array();
    for (const auto& part : *parts) {
      fields.push_back(part.name);
      if (part.filename) files.push_back(*part.filename);
    }
    entry["fields"] = std::move(fields);
    entry["files"] = std::move(files);
  } else {
    entry["body"] = request.body.substr(0, max_logged_body);
  }
  m_entries.push_back(std::move(entry));
  if (m_entries.size() > max_entries) m_entries.pop_front();
}

nlohmann::json RequestLog::entries() const {
  auto list = nlohmann::json::array();
  for (const auto& entry : m_entries) list.push_back(entry);
  return list;
}

}  // namespace agent
