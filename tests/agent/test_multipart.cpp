// The multipart reader on the bodies browsers send and on broken ones.
#include <gtest/gtest.h>

#include "agent/multipart.hpp"

namespace {

// Shared content type. Its boundary XyZ marks parts as --XyZ and ends the body with --XyZ--.
const std::string type = "multipart/form-data; boundary=XyZ";

TEST(Multipart, ReadsFileAndFieldPartsWithTheirNames) {
  // The filename mixes UTF-8 bytes, %22 escapes and a backslash. The data holds a line that starts
  // with -- but is not a delimiter, because XyZ does not follow.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"r\xC3\xA9sum\xC3\xA9 %22final%22 a\\b.pdf\"\r\n"
      "Content-Type: application/pdf\r\n\r\nline one\r\n--not the end\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"target_device_id\"\r\n\r\ndev-nas\r\n--XyZ--\r\n";
  const auto parts = agent::parse_multipart(type, body);
  ASSERT_TRUE(parts) << parts.error();
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "file");
  // %22 becomes a double quote, and the backslash stays as it is.
  EXPECT_EQ((*parts)[0].filename, "r\xC3\xA9sum\xC3\xA9 \"final\" a\\b.pdf");
  EXPECT_EQ((*parts)[0].content_type, "application/pdf");
  // The CRLF before the next delimiter belongs to that delimiter and is stripped; the CRLF inside
  // the data stays.
  EXPECT_EQ((*parts)[0].data, "line one\r\n--not the end");
  EXPECT_EQ((*parts)[1].name, "target_device_id");
  // A part with no filename parameter gets an empty optional, not an empty string.
  EXPECT_FALSE((*parts)[1].filename);
  EXPECT_EQ((*parts)[1].data, "dev-nas");
}

// When filename and filename* are both given, the percent-encoded UTF-8 value of filename* wins.
TEST(Multipart, PrefersTheExtendedFileName) {
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fallback.txt\"; "
      "filename*=UTF-8''%E6%97%A5%E6%9C%AC.txt\r\n\r\nx\r\n--XyZ--";
  const auto parts = agent::parse_multipart(type, body);
  ASSERT_TRUE(parts) << parts.error();
  // The expected name holds the same bytes the percent escapes name, unescaped.
  EXPECT_EQ(parts->at(0).filename, "\xE6\x97\xA5\xE6\x9C\xAC.txt");
}

TEST(Multipart, RejectsBrokenBodiesWithAMessage) {
  const struct {
    const char* what;
    std::string content_type;
    std::string body;
  } cases[] = {
      {"not multipart", "application/json", "{}"},
      {"no boundary", "multipart/form-data", "--XyZ--"},
      {"no delimiter", type, "just bytes"},
      {"truncated part", type, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nunfinished"},
      {"headers never end", type, "--XyZ\r\nContent-Disposition: form-data; name=\"a\""},
      {"part without name", type, "--XyZ\r\nContent-Disposition: form-data\r\n\r\nx\r\n--XyZ--"},
      {"part without disposition", type, "--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--"},
      {"header without colon", type, "--XyZ\r\nbogus\r\n\r\nx\r\n--XyZ--"},
      {"garbage after delimiter", type, "--XyZgarbage\r\n"},
  };
  // Every case must fail and carry a non-empty message.
  for (const auto& c : cases) {
    const auto parts = agent::parse_multipart(c.content_type, c.body);
    EXPECT_FALSE(parts) << c.what;
    if (!parts) {
      EXPECT_FALSE(parts.error().empty()) << c.what;
    }
  }
}

}  // namespace
