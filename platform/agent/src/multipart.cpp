// Reads a multipart/form-data body into its parts, as browsers and command-line clients send it.
#include "agent/multipart.hpp"

#include "agent/text.hpp"

namespace agent {
namespace {

// One "key=value" parameter list as in Content-Type and Content-Disposition. Browsers do not
// backslash-escape quoted values (they percent-escape quote, CR and LF instead), so a quoted
// value runs to the next quote and a backslash in a file name survives.
struct Parameters {
  // The lowercased, trimmed text before the first ';', e.g. "multipart/form-data" or "form-data".
  std::string head;
  // Kept in order of appearance, with keys lowercased and duplicates kept.
  std::vector<std::pair<std::string, std::string>> values;

  // Returns the first value stored under the key, so a repeated parameter keeps its first
  // occurrence. Stored keys are lowercase, so callers must pass a lowercase key.
  std::optional<std::string> get(std::string_view key) const {
    for (const auto& [name, value] : values)
      if (name == key) return value;
    return std::nullopt;
  }
};

// Example: ` form-data; name="a;b"; filename=x.txt` gives head "form-data" and the values
// name→"a;b" and filename→"x.txt". The ';' inside the quotes does not split, because the search
// for the next ';' resumes after the closing quote.
Parameters parse_parameters(std::string_view text) {
  Parameters out;
  std::size_t pos = text.find(';');
  out.head = lower(trim(text.substr(0, pos)));
  while (pos != std::string_view::npos && pos < text.size()) {
    ++pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const std::size_t equals = text.find('=', pos);
    // A segment without '=' ends the parse, and every parameter after it is dropped.
    if (equals == std::string_view::npos) break;
    std::string key = lower(trim(text.substr(pos, equals - pos)));
    pos = equals + 1;
    std::string value;
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t close = text.find('"', pos + 1);
      // An unclosed quote takes the rest of the text as the value and ends the loop.
      if (close == std::string_view::npos) {
        value = std::string(text.substr(pos + 1));
        pos = std::string_view::npos;
      } else {
        value = std::string(text.substr(pos + 1, close - pos - 1));
        // Any text between the closing quote and the next ';' is skipped.
        pos = text.find(';', close);
      }
    } else {
      const std::size_t end = text.find(';', pos);
      value = trim(text.substr(pos, end == std::string_view::npos ? end : end - pos));
      pos = end;
    }
    out.values.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// Reverses only the three escapes listed above. Every other percent sequence stays as written, so
// "a%22b%41" becomes a"b%41.
std::string unescape_form_name(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i, 3);
    if (rest == "%22") {
      out += '"';
    } else if (rest == "%0D" || rest == "%0d") {
      out += '\r';
    } else if (rest == "%0A" || rest == "%0a") {
      out += '\n';
    } else {
      out += text[i];
      continue;
    }
    // Skips the two characters that remain of the three-character escape. The loop's ++i then
    // moves past them.
    i += 2;
  }
  return out;
}

// filename*=UTF-8''percent-encoded, the extended form some clients send beside filename.
std::optional<std::string> extended_value(const std::string& value) {
  // Only the form with an empty language tag is recognised. "UTF-8''a%20b" yields "a b", while a
  // value with a tag between the quotes has no "''" and gives nullopt.
  const std::size_t quote = value.find("''");
  if (quote == std::string::npos) return std::nullopt;
  if (lower(value.substr(0, quote)) != "utf-8") return std::nullopt;
  // If decoding fails, the result is empty, and the caller then falls back to the plain filename
  // parameter.
  return percent_decode(std::string_view(value).substr(quote + 2));
}

}  // namespace

// Also tells the router whether a body should be treated as a form at all. Other media types, or a
// boundary that is missing, empty or longer than 200 characters, give nullopt.
std::optional<std::string> multipart_boundary(std::string_view content_type) {
  const Parameters params = parse_parameters(content_type);
  if (params.head != "multipart/form-data") return std::nullopt;
  auto boundary = params.get("boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  return boundary;
}

std::expected<std::vector<FormPart>, std::string> parse_multipart(std::string_view content_type,
                                                                  std::string_view body) {
  const auto boundary = multipart_boundary(content_type);
  if (!boundary) return std::unexpected("expected multipart/form-data with a boundary");
  const std::string delimiter = "--" + *boundary;
  // Every delimiter after the first is preceded by CRLF. That CRLF belongs to the delimiter, so it
  // is never counted as part of the previous part's data.
  const std::string separator = "\r\n" + delimiter;

  std::size_t pos;
  // The first delimiter may open the body with no CRLF before it. Otherwise any preamble before
  // the first CRLF-delimiter is skipped.
  if (body.starts_with(delimiter)) {
    pos = delimiter.size();
  } else {
    pos = body.find(separator);
    if (pos == std::string_view::npos) return std::unexpected("multipart body holds no boundary");
    pos += separator.size();
  }

  std::vector<FormPart> parts;
  while (true) {
    // "--" right after a delimiter marks the closing boundary, and anything after it is ignored. A
    // body that holds only a closing boundary yields no parts.
    if (body.substr(pos, 2) == "--") return parts;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    // Spaces or tabs after a boundary are tolerated, but the boundary line must then end in CRLF.
    if (body.substr(pos, 2) != "\r\n") return std::unexpected("malformed multipart boundary line");
    pos += 2;

    const std::size_t headers_end = body.find("\r\n\r\n", pos);
    if (headers_end == std::string_view::npos) return std::unexpected("multipart part headers are truncated");
    FormPart part;
    bool has_disposition = false;
    std::string_view headers = body.substr(pos, headers_end - pos);
    while (!headers.empty()) {
      const std::size_t line_end = headers.find("\r\n");
      const std::string_view line = headers.substr(0, line_end);
      // The last header line has no CRLF, because headers_end stops before it.
      headers = line_end == std::string_view::npos ? std::string_view{} : headers.substr(line_end + 2);
      const std::size_t colon = line.find(':');
      // Any line without a colon fails the whole body, and that includes an empty line.
      if (colon == std::string_view::npos) return std::unexpected("malformed multipart part header");
      const std::string name = lower(trim(line.substr(0, colon)));
      const std::string_view value = line.substr(colon + 1);
      if (name == "content-disposition") {
        const Parameters params = parse_parameters(value);
        if (params.head != "form-data") return std::unexpected("multipart part is not form-data");
        auto field = params.get("name");
        if (!field) return std::unexpected("multipart part has no name");
        part.name = unescape_form_name(*field);
        // filename* wins only when it decodes; otherwise the quoted filename is used. Headers
        // other than the two handled here are ignored.
        if (auto extended = params.get("filename*"); extended && extended_value(*extended)) {
          part.filename = extended_value(*extended);
        } else if (auto filename = params.get("filename")) {
          part.filename = unescape_form_name(*filename);
        }
        has_disposition = true;
      } else if (name == "content-type") {
        part.content_type = trim(value);
      }
    }
    if (!has_disposition) return std::unexpected("multipart part has no Content-Disposition");

    const std::size_t data_start = headers_end + 4;
    // The data runs up to the CRLF that starts the next delimiter, and that CRLF is left out of
    // the data.
    const std::size_t data_end = body.find(separator, data_start);
    if (data_end == std::string_view::npos) return std::unexpected("multipart body is truncated");
    part.data = std::string(body.substr(data_start, data_end - data_start));
    parts.push_back(std::move(part));
    // Lands just past the delimiter, where the next pass demands either "--" or CRLF.
    pos = data_end + separator.size();
  }
}

}  // namespace agent
