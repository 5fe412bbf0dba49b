// The log of requests the agent received, which tests read to see what the page sent.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/exchange.hpp"
#include "agent/multipart.hpp"

namespace agent {

class RequestLog {
 public:
  // One entry: method, path, query, origin, content type, and the multipart field and file
  // names when the body is a form, else the body itself (cut at a length that keeps it small).
  void add(const Request& request, const std::vector<FormPart>* parts);
  nlohmann::json entries() const;
  void clear() { m_entries.clear(); }

 private:
  std::deque<nlohmann::json> m_entries;
};

}  // namespace agent
