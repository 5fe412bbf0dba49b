// The GTK backend: one GtkWindow with one WebKitWebView per configured window, the application
// scheme served from the asset table, the navigation guard, and the bridge's script messages.
#include "gtk_backend.hpp"

#include "app_core.hpp"
#include "gobject_ptr.hpp"
#include "link_menu.hpp"
#include "serving.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#ifdef CASEMENT_AUTOMATION
#include "casement/automation.hpp"
#endif

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace casement::gtk {

namespace scripts {
extern const std::string_view top_frame_js;
}  // namespace scripts

namespace {

#ifdef CASEMENT_AUTOMATION
bool automation_requested = false;
#endif

// Runs a callback body from GLib and keeps every exception on this side of the C boundary.
template <typename Body>
void guarded(const char* where, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "casement: %s failed: %s\n", where, error.what());
  } catch (...) {
    std::fprintf(stderr, "casement: %s failed\n", where);
  }
}

class GtkBackend;

// A page whose web process ends is loaded again this often within this time; one more end and
// the window shows why it stopped instead, rather than restart a page that keeps dying for ever.
constexpr std::size_t max_page_restarts = 3;
constexpr auto page_restart_period = std::chrono::minutes(1);

struct Window {
  GtkBackend* backend = nullptr;
  std::string label;
  std::string start_url;
  GtkWidget* window = nullptr;   // owned by GTK's toplevel list until destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  bool open = true;
  bool inspector_shown = false;
  std::deque<std::chrono::steady_clock::time_point> page_restarts;  // within the last period
  bool stopped = false;  // showing the stopped page, which stays until the window closes
  bool stopped_page_ended = false;  // and that page's own process has ended too
};

class GtkBackend final : public Backend {
 public:
  void run(BackendHost& host) override;
  void dispatch(std::function<void()> task) override;
  std::optional<std::string> window_title(std::string_view label) override;
  bool toggle_maximize(std::string_view label) override;
  bool toggle_devtools(std::string_view label) override;

 private:
  Window* find(std::string_view label);
  void create_window(const WindowSettings& settings);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) noexcept;
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer window) noexcept;
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer window) noexcept;
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                  gpointer window) noexcept;
  static void on_open_link(GSimpleAction*, GVariant* address, gpointer window) noexcept;
  static void on_destroy(GtkWidget*, gpointer window) noexcept;
#ifdef CASEMENT_AUTOMATION
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept;
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self) noexcept;
#endif

  BackendHost* m_host = nullptr;
  std::string m_frame_key;  // begins the top frame's bridge messages; see top-frame.js
  std::string m_top_frame_script;
  GObjectPtr<WebKitWebContext> m_context;
  std::list<Window> m_windows;  // stable addresses: signal handlers keep pointers to them
  int m_open_windows = 0;
  friend struct Window;
};

std::string data_folder(const char* base, const std::string& identifier) {
  g_autofree char* path = g_build_filename(base, identifier.c_str(), nullptr);
  return path;
}

// 128 random bits as hex, new for every run, so that no page can know the key in advance.
std::string random_key() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t count = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw std::runtime_error("no random bytes for the bridge's frame key");
    filled += static_cast<std::size_t>(count);
  }
  std::string key;
  for (unsigned char byte : bytes) {
    key += "0123456789abcdef"[byte >> 4];
    key += "0123456789abcdef"[byte & 15];
  }
  return key;
}

void GtkBackend::run(BackendHost& host) {
  m_host = &host;
  gtk_init(nullptr, nullptr);

  m_frame_key = random_key();
  m_top_frame_script = std::string(scripts::top_frame_js);
  const std::string_view marker = "CASEMENT_TOP_FRAME_KEY";
  m_top_frame_script.replace(m_top_frame_script.find(marker), marker.size(), m_frame_key);

  // The page's local storage outlives the process, under the application's own identifier.
  const std::string& identifier = host.context().configuration.identifier;
  const std::string data_dir = data_folder(g_get_user_data_dir(), identifier);
  const std::string cache_dir = data_folder(g_get_user_cache_dir(), identifier);
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(), "base-cache-directory",
                   cache_dir.c_str(), nullptr)));
  m_context = GObjectPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(manager.get()));

  const std::string scheme(detail::app_scheme);
  webkit_web_context_register_uri_scheme(m_context.get(), scheme.c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

#ifdef CASEMENT_AUTOMATION
  if (automation_requested) {
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif

  for (const auto& settings : host.context().configuration.windows) {
    if (settings.create) create_window(settings);
  }
  host.on_ready();
  if (m_open_windows > 0) gtk_main();
}

void GtkBackend::create_window(const WindowSettings& settings) {
  Window& entry = m_windows.emplace_back();
  entry.backend = this;
  entry.label = settings.label;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  entry.window = window;
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(settings.width), static_cast<int>(settings.height));
  GdkGeometry geometry{};
  int hints = 0;
  if (settings.min_width || settings.min_height) {
    geometry.min_width = static_cast<int>(settings.min_width.value_or(0));
    geometry.min_height = static_cast<int>(settings.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    geometry.max_width = static_cast<int>(settings.max_width.value_or(G_MAXSHORT));
    geometry.max_height = static_cast<int>(settings.max_height.value_or(G_MAXSHORT));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  if (settings.center) {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  } else if (settings.x && settings.y) {
    gtk_window_move(GTK_WINDOW(window), static_cast<int>(*settings.x), static_cast<int>(*settings.y));
  }

  if (const auto& icon = m_host->context().default_window_icon;
      icon && icon->width > 0 && icon->rgba.size() == std::size_t{icon->width} * icon->height * 4) {
    g_autoptr(GBytes) pixels = g_bytes_new_static(icon->rgba.data(), icon->rgba.size());
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                           static_cast<int>(icon->width),
                                                           static_cast<int>(icon->height),
                                                           static_cast<int>(icon->width * 4)));
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf.get());
  }

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // The frame key's script first and on its own, so that the bridge captures the keyed
  // postMessage and a failure of either script leaves the other running.
  const std::string* scripts[] = {&m_top_frame_script, &m_host->document_start_script()};
  for (const std::string* script : scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
    webkit_user_script_unref(user_script);
  }
  g_signal_connect(content.get(), "script-message-with-reply-received::casement", G_CALLBACK(on_script_message),
                   &entry);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "casement", nullptr);

  gboolean automated = FALSE;
#ifdef CASEMENT_AUTOMATION
  automated = automation_requested && m_windows.size() == 1;
#endif
  // The dashboard draws flat 2-D content. Without the compositor the web process brings up no GL
  // (software GL where there is no GPU) and holds about a third less memory and CPU time.
  GObjectPtr<WebKitSettings> view_settings(webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr));
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                            "user-content-manager", content.get(), "settings", view_settings.get(),
                                            "is-controlled-by-automation", automated, nullptr));
  entry.view = view;
#ifdef CASEMENT_DEVELOPMENT
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
#endif
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &entry);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), &entry);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &entry);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  ++m_open_windows;
  entry.start_url = m_host->start_url(settings);
  webkit_web_view_load_uri(view, entry.start_url.c_str());
  gtk_widget_show_all(window);
}

namespace {

const char* termination_cause(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    default:
      return "was terminated";
  }
}

// The shell's own page for a dashboard that keeps dying: no script and no style, so it shows the
// same under any content-security policy.
std::string stopped_page(const std::string& product) {
  g_autofree char* name = g_markup_escape_text(product.c_str(), -1);
  return std::string("<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>") + name +
         "</title></head>\n<body>\n<h1>The dashboard stopped</h1>\n<p>Its page ended unexpectedly " +
         std::to_string(max_page_restarts + 1) + " times within a minute, so " + name +
         " stopped loading it again.</p>\n<p>To restart the dashboard, close this window and start " + name +
         " again.</p>\n</body>\n</html>\n";
}

}  // namespace

// A killed, crashed or over-limit web process leaves the view showing its last picture while
// nothing runs behind it. The page is loaded again where it was (its local storage lives on the
// disk and in the network process, so nothing of it is lost); past the bound, the stopped page.
void GtkBackend::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer data) noexcept {
  auto* window = static_cast<Window*>(data);
  guarded("restarting the page", [&] {
    if (!window->open || window->view != view) return;
    // Once stopped, nothing is loaded again, the stopped page included: a web process that ends
    // on every load would otherwise be started and noted for ever.
    if (window->stopped) {
      if (!std::exchange(window->stopped_page_ended, true))
        std::fprintf(stderr, "casement: the web process of window \"%s\" %s; the window stays stopped\n",
                     window->label.c_str(), termination_cause(reason));
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    auto& restarts = window->page_restarts;
    while (!restarts.empty() && now - restarts.front() >= page_restart_period) restarts.pop_front();
    BackendHost& host = *window->backend->m_host;
    const char* shown = webkit_web_view_get_uri(view);
    const std::string page = shown && host.is_own_url(shown) ? shown : window->start_url;
    if (restarts.size() < max_page_restarts) {
      restarts.push_back(now);
      std::fprintf(stderr, "casement: the web process of window \"%s\" %s; loading its page again\n",
                   window->label.c_str(), termination_cause(reason));
      webkit_web_view_load_uri(view, page.c_str());
      return;
    }
    window->stopped = true;
    std::fprintf(stderr, "casement: the web process of window \"%s\" %s again; the dashboard stopped\n",
                 window->label.c_str(), termination_cause(reason));
    const std::string html = stopped_page(host.context().configuration.product_name);
    webkit_web_view_load_alternate_html(view, html.c_str(), page.c_str(), nullptr);
  });
}

void GtkBackend::on_destroy(GtkWidget*, gpointer data) noexcept {
  auto* window = static_cast<Window*>(data);
  window->open = false;
  window->view = nullptr;
  window->window = nullptr;
  if (--window->backend->m_open_windows == 0) gtk_main_quit();
}

void GtkBackend::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto* self = static_cast<GtkBackend*>(data);
  bool answered = false;
  guarded("serving a page request", [&] {
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::optional<ServedAsset> asset = self->m_host->serve(raw_path ? raw_path : "");
    if (!asset) return;
    auto* body = new std::vector<std::uint8_t>(std::move(asset->body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
        body);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_content_type(response.get(), asset->mime_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->mime_type.c_str());
    if (asset->csp) soup_message_headers_append(headers, "Content-Security-Policy", asset->csp->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    answered = true;
  });
  if (answered) return;
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                              webkit_uri_scheme_request_get_path(request));
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The top frame stays on the application's own pages: a link, a redirect, a script or a file
// dropped on the window cannot take it elsewhere, and no second window opens.
gboolean GtkBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) noexcept {
  auto* self = static_cast<GtkBackend*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  bool own = false;
  guarded("checking a navigation", [&] {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    own = uri && self->m_host->is_own_url(uri);
  });
  if (own) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

namespace {

LinkItem link_item(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return LinkItem::open;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return LinkItem::open_in_new_window;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      return LinkItem::download;
    default:
      return LinkItem::other;
  }
}

// The engine's own labels, mnemonics included.
const char* opener_label(LinkItem item) { return item == LinkItem::open ? "_Open Link" : "Open Link in New _Window"; }

}  // namespace

// The engine's items would open a link in this window or in a second one, which the navigation
// guard refuses for every address outside the application; so the menu follows the link-click
// script instead, and offers nothing that would do nothing.
gboolean GtkBackend::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                     gpointer data) noexcept {
  auto* window = static_cast<Window*>(data);
  guarded("a link's menu", [&] {
    if (!webkit_hit_test_result_context_is_link(hit)) return;
    const char* uri = webkit_hit_test_result_get_link_uri(hit);
    const std::string address = uri ? uri : "";
    const LinkOpening opening = link_opening(address, window->backend->m_host->is_own_url(address));
    // Taken first: replacing and removing changes the menu's own list.
    std::vector<WebKitContextMenuItem*> items;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
      items.push_back(WEBKIT_CONTEXT_MENU_ITEM(node->data));
    }
    for (WebKitContextMenuItem* item : items) {
      const LinkItem kind = link_item(webkit_context_menu_item_get_stock_action(item));
      const ItemFate fate = link_item_fate(kind, opening);
      if (fate == ItemFate::keep) continue;
      if (fate == ItemFate::by_system_opener) {
        GObjectPtr<GSimpleAction> action(g_simple_action_new("open-link", G_VARIANT_TYPE_STRING));
        g_signal_connect(action.get(), "activate", G_CALLBACK(on_open_link), window);
        const gint position = g_list_index(webkit_context_menu_get_items(menu), item);
        webkit_context_menu_insert(menu,
                                   webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), opener_label(kind),
                                                                             g_variant_new_string(address.c_str())),
                                   position);
      }
      webkit_context_menu_remove(menu, item);
    }
  });
  return FALSE;
}

// The way a click on the link takes, as a message of the page the window shows: the origin rule,
// the permission tables and the URL opener's own scope decide, and a refusal is dropped as the
// link-click script drops it.
void GtkBackend::on_open_link(GSimpleAction*, GVariant* address, gpointer data) noexcept {
  auto* window = static_cast<Window*>(data);
  guarded("opening a link from its menu", [&] {
    if (!window->open || !window->view) return;
    const char* page = webkit_web_view_get_uri(window->view);
    window->backend->m_host->on_message(page ? page : "", window->label,
                                        open_url_message(g_variant_get_string(address, nullptr)),
                                        [](bool, std::string) {});
  });
}

namespace {

// The pieces of a pending script reply that must survive until the answer comes back.
struct ReplyTarget {
  WebKitScriptMessageReply* reply = nullptr;
  GObjectPtr<JSCContext> context;
  ~ReplyTarget() {
    if (reply) webkit_script_message_reply_unref(reply);
  }
};

void return_answer(const ReplyTarget& target, bool resolved, const std::string& json_text) {
  std::string text = resolved ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":";
  text += json_text;
  text += "}";
  GObjectPtr<JSCValue> value(jsc_value_new_string(target.context.get(), text.c_str()));
  webkit_script_message_reply_return_value(target.reply, value.get());
}

}  // namespace

gboolean GtkBackend::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer data) noexcept {
  auto* window = static_cast<Window*>(data);
  auto target = std::make_shared<ReplyTarget>();
  target->reply = webkit_script_message_reply_ref(reply);
  target->context = GObjectPtr<JSCContext>::ref(jsc_value_get_context(value));
  guarded("a bridge message", [&] {
    if (!window->view || !jsc_value_is_string(value)) {
      return_answer(*target, false, "\"invalid bridge message\"");
      return;
    }
    g_autofree char* text = jsc_value_to_string(value);
    std::string_view message = text ? text : "";
    // Only a message with the key comes from the top frame and so from the page the view shows;
    // one from any other frame has no page the shell can vouch for, which the origin rule refuses.
    const std::string& key = window->backend->m_frame_key;
    const char* page = nullptr;
    if (message.starts_with(key)) {
      message.remove_prefix(key.size());
      page = webkit_web_view_get_uri(window->view);
    }
    window->backend->m_host->on_message(page ? page : "", window->label, message,
                                        [target](bool resolved, std::string json_text) {
                                          return_answer(*target, resolved, json_text);
                                        });
  });
  return TRUE;
}

#ifdef CASEMENT_AUTOMATION
void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* GtkBackend::on_automation_create_web_view(WebKitAutomationSession*, gpointer data) noexcept {
  auto* self = static_cast<GtkBackend*>(data);
  for (auto& window : self->m_windows) {
    if (window.open && window.view && webkit_web_view_is_controlled_by_automation(window.view)) return window.view;
  }
  return nullptr;
}
#endif

void GtkBackend::dispatch(std::function<void()> task) {
  auto* queued = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* task = static_cast<std::function<void()>*>(data);
        guarded("a main-thread task", [&] { (*task)(); });
        return G_SOURCE_REMOVE;
      },
      queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Window* GtkBackend::find(std::string_view label) {
  for (auto& window : m_windows) {
    if (window.open && window.label == label) return &window;
  }
  return nullptr;
}

std::optional<std::string> GtkBackend::window_title(std::string_view label) {
  Window* window = find(label);
  if (!window) return std::nullopt;
  const char* title = gtk_window_get_title(GTK_WINDOW(window->window));
  return std::string(title ? title : "");
}

bool GtkBackend::toggle_maximize(std::string_view label) {
  Window* window = find(label);
  if (!window) return false;
  if (gtk_window_is_maximized(GTK_WINDOW(window->window))) {
    gtk_window_unmaximize(GTK_WINDOW(window->window));
  } else {
    gtk_window_maximize(GTK_WINDOW(window->window));
  }
  return true;
}

// The inspector exists only where developer extras are on (development builds).
bool GtkBackend::toggle_devtools(std::string_view label) {
  Window* window = find(label);
  if (!window || !webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(window->view))) return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window->view);
  if (window->inspector_shown) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  window->inspector_shown = !window->inspector_shown;
  return true;
}

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace casement::gtk

#ifdef CASEMENT_AUTOMATION
void casement::request_automation() { casement::gtk::automation_requested = true; }
#endif
