// The narrow seam between Casement's platform-neutral core and a windowing backend.
#pragma once

#include <casement/context.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace casement {

struct ServedAsset;

// What the core offers a backend. Every member is called on the main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;

  virtual const AppContext& context() const = 0;

  // The address a window opens first, e.g. "casement://localhost/index.html".
  virtual std::string start_url(const WindowSettings& window) const = 0;

  // Whether an address belongs to the application's own pages; anything else is remote content
  // that the windows never navigate to.
  virtual bool is_own_url(std::string_view url) const = 0;

  // The one script put into the top frame of every page at document start.
  virtual const std::string& document_start_script() const = 0;

  // Answers a request of the application scheme by its path (without the leading "/").
  virtual std::optional<ServedAsset> serve(std::string_view path) const = 0;

  // The windows exist: runs the setup hook once.
  virtual void on_ready() = 0;

  // A page's bridge message, the JSON text {"cmd": …, "args": …}. `deliver` hands one answer to
  // the page and is only ever called on the main thread.
  using Deliver = std::function<void(bool resolved, std::string json_text)>;
  virtual void on_message(std::string_view page_url, std::string_view window_label, std::string_view message,
                          Deliver deliver) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the configured windows, calls host.on_ready(), and runs the event loop on the
  // calling thread until the last window has closed.
  virtual void run(BackendHost& host) = 0;

  // Queues a function for the main thread; callable from any thread.
  virtual void dispatch(std::function<void()> task) = 0;

  virtual std::optional<std::string> window_title(std::string_view label) = 0;
  virtual bool toggle_maximize(std::string_view label) = 0;
  virtual bool toggle_devtools(std::string_view label) = 0;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

}  // namespace casement
