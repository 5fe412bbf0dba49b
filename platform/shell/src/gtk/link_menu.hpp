// What a link's right-click menu offers: which of the engine's link items stay, which hand the
// link to the system opener as a click on it does, and which go. No GTK type: the rules are
// tested without a display, and the backend applies them to the engine's menu.
#pragma once

#include <string>
#include <string_view>

namespace casement::gtk {

// Where a link's address can be opened from its menu.
enum class LinkOpening {
  in_window,         // one of the application's own pages, which the window may show
  by_system_opener,  // an address the link-click script hands to the system opener
  nowhere,           // the window refuses it, and a click hands it to nobody
};

// `own_page`: whether the address is one of the application's own pages.
LinkOpening link_opening(std::string_view address, bool own_page);

// The engine's items for a link, as far as the menu treats them apart.
enum class LinkItem { open, open_in_new_window, download, other };

enum class ItemFate {
  keep,              // the engine's item as it is
  by_system_opener,  // in its place, an item with the same label that hands the link out
  remove,
};

ItemFate link_item_fate(LinkItem item, LinkOpening opening);

// The bridge message by which the link-click script asks the URL opener to open `address`.
std::string open_url_message(std::string_view address);

}  // namespace casement::gtk
