// A link's right-click menu: which addresses go to the system opener, what becomes of each of
// the engine's link items, and the message that asks the URL opener.
#include "gtk/link_menu.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using casement::gtk::ItemFate;
using casement::gtk::LinkItem;
using casement::gtk::LinkOpening;

TEST(LinkMenu, HandsOutTheAddressesALinkClickHandsOut) {
  const std::vector<std::tuple<std::string, bool, LinkOpening>> cases{
      {"https://control.lumenvale.example/", false, LinkOpening::by_system_opener},
      {"http://example.com/a?b#c", false, LinkOpening::by_system_opener},
      {"mailto:ops@lumenvale.example", false, LinkOpening::by_system_opener},
      {"tel:+441234567", false, LinkOpening::by_system_opener},
      {"HTTPS://upper.example/", false, LinkOpening::by_system_opener},
      // The page's own links, also where its pages are served over http (development builds).
      {"casement://localhost/settings", true, LinkOpening::in_window},
      {"http://localhost:1420/settings", true, LinkOpening::in_window},
      {"casement://localhost.example/", false, LinkOpening::nowhere},
      {"ftp://files.example/x", false, LinkOpening::nowhere},
      {"file:///etc/passwd", false, LinkOpening::nowhere},
      {"javascript:alert(1)", false, LinkOpening::nowhere},
      {"httpsx://a.example/", false, LinkOpening::nowhere},
      {"no scheme", false, LinkOpening::nowhere},
      {"", false, LinkOpening::nowhere},
  };
  for (const auto& [address, own, opening] : cases) {
    EXPECT_EQ(casement::gtk::link_opening(address, own), opening) << address;
  }
}

TEST(LinkMenu, OffersNoItemThatWouldDoNothing) {
  using enum LinkItem;
  using enum ItemFate;
  const std::vector<std::tuple<LinkItem, ItemFate, ItemFate, ItemFate>> cases{
      // item                 by_system_opener  in_window  nowhere
      {open,                  by_system_opener, keep,      remove},
      {open_in_new_window,    by_system_opener, remove,    remove},
      {download,              remove,           remove,    remove},
      {other,                 keep,             keep,      keep},
  };
  for (const auto& [item, outside, own, neither] : cases) {
    EXPECT_EQ(casement::gtk::link_item_fate(item, LinkOpening::by_system_opener), outside) << static_cast<int>(item);
    EXPECT_EQ(casement::gtk::link_item_fate(item, LinkOpening::in_window), own) << static_cast<int>(item);
    EXPECT_EQ(casement::gtk::link_item_fate(item, LinkOpening::nowhere), neither) << static_cast<int>(item);
  }
}

TEST(LinkMenu, AsksTheUrlOpenerForTheExactAddress) {
  for (const std::string address : {"https://control.lumenvale.example/", R"(https://a.example/"quoted"\back)",
                                    "https://b.example/caf\xc3\xa9?q=1&r=2#top"}) {
    const auto message = nlohmann::json::parse(casement::gtk::open_url_message(address));
    EXPECT_EQ(message, (nlohmann::json{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", address}}}}));
  }
  // Text that is no UTF-8 still makes a message, the odd byte replaced rather than thrown on.
  EXPECT_EQ(nlohmann::json::parse(casement::gtk::open_url_message("https://c.example/\xff"))["args"]["url"],
            "https://c.example/\xef\xbf\xbd");
}

}  // namespace
