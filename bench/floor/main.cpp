// The start-up floor: a bare GTK window with a web view that loads a trivial page from a custom
// scheme, and that page makes one request to the agent (beside the paint report that the benchmark
// runner reads back). Nothing else: no shell, no context, no bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#ifdef LUMENVALE_FLOOR_REPORT
namespace floor_page {
extern const std::string_view report_js;
}
#endif

namespace {

constexpr char kPage[] =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><title>floor</title></head>"
    "<body><div id=\"root\">floor</div><script>fetch('http://localhost:9002/api/status')"
    ".catch(() => {});</script><script src=\"report.js\"></script></body></html>";

// The page, and the paint-timing script that the benchmark runner reads back from the agent.
void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string_view body(kPage);
  const char* type = "text/html";
#ifdef LUMENVALE_FLOOR_REPORT
  if (std::string_view(webkit_uri_scheme_request_get_path(request)).ends_with("report.js")) {
    body = floor_page::report_js;
    type = "text/javascript";
  }
#endif
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", on_request, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                              "floor");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
