// The rules of a link's right-click menu.
#include "link_menu.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace casement::gtk {

namespace {

// The schemes whose links the link-click script hands to the system opener.
constexpr std::array<std::string_view, 4> opened_schemes = {"http", "https", "mailto", "tel"};

bool has_opened_scheme(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::ranges::find(opened_schemes, scheme) != opened_schemes.end();
}

}  // namespace

LinkOpening link_opening(std::string_view address, bool own_page) {
  // The page's own links first: a plain click on one navigates the page, and so does its "Open
  // Link", while the window never opens a second one for "Open Link in New Window".
  if (own_page) return LinkOpening::in_window;
  if (has_opened_scheme(address)) return LinkOpening::by_system_opener;
  return LinkOpening::nowhere;
}

ItemFate link_item_fate(LinkItem item, LinkOpening opening) {
  switch (item) {
    case LinkItem::open:
      if (opening == LinkOpening::in_window) return ItemFate::keep;
      return opening == LinkOpening::by_system_opener ? ItemFate::by_system_opener : ItemFate::remove;
    case LinkItem::open_in_new_window:
      return opening == LinkOpening::by_system_opener ? ItemFate::by_system_opener : ItemFate::remove;
    case LinkItem::download:
      // Nothing in the window shows or keeps a download.
      return ItemFate::remove;
    case LinkItem::other:
      break;
  }
  return ItemFate::keep;
}

std::string open_url_message(std::string_view address) {
  const nlohmann::json message = {{"cmd", "plugin:opener|open_url"}, {"args", {{"url", std::string(address)}}}};
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace casement::gtk
