// DisplayConnProperties; see connection_properties.h. The dump exists to be pasted into bug
// reports and shown on admin pages, so what it writes must never give a password away.
#include "diagnostics/connection_properties.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/connection.h"
#include "ado/field.h"
#include "component/admin_recordset.h"
#include "core/text.h"
#include "render/html_text.h"

namespace korvex {

namespace {

// As long whatever the password: the mask tells nothing, its length included.
constexpr std::string_view kMask = "********";
// Inner strings shrink at every level, so this only bounds the stack for a hostile string.
constexpr int kInnerStringDepth = 16;

bool IsPasswordName(std::string_view name) {
  std::string folded = FoldCase(Trim(name));
  return folded == "pwd" || folded.find("password") != std::string::npos ||
         folded.find("passwd") != std::string::npos;
}

// The password of an address "scheme://user:password@host/...", when it has one.
void AddAddressPassword(std::string_view text, std::vector<std::string>& secrets) {
  for (size_t scheme = text.find("://"); scheme != std::string_view::npos;
       scheme = text.find("://", scheme + 3)) {
    size_t start = scheme + 3;
    std::string_view authority = text.substr(start, text.find_first_of("/?#; \t", start) - start);
    size_t at = authority.rfind('@');
    size_t colon = authority.find(':');
    if (at != std::string_view::npos && colon < at && colon + 1 < at)
      secrets.emplace_back(authority.substr(colon + 1, at - colon - 1));
  }
}

// Every password the text holds: under a key named as one, in a connection string quoted as
// a value, in a blank-separated "key=value" list (which parses as nested keys named after
// the words before them), or in an address. Masking too much is the safe mistake.
void CollectPasswords(std::string_view text, int depth, std::vector<std::string>& secrets) {
  AddAddressPassword(text, secrets);
  for (const auto& [key, value] : ado::ConnectionStringPairs(text)) {
    if (IsPasswordName(key) && !value.empty()) {
      secrets.push_back(value);
      std::string_view first_word = Trim(value).substr(0, Trim(value).find_first_of(" \t"));
      if (!first_word.empty() && first_word != value) secrets.emplace_back(first_word);
    }
    if (depth > 0 && value.find('=') != std::string::npos)
      CollectPasswords(value, depth - 1, secrets);
  }
}

class PasswordMask {
 public:
  explicit PasswordMask(std::string_view connection_string) {
    CollectPasswords(connection_string, kInnerStringDepth, secrets_);
    // Longest first, so a password that holds another is masked whole.
    std::sort(secrets_.begin(), secrets_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  }

  std::string Shown(std::string_view name, std::string value) const {
    if (IsPasswordName(name)) return value.empty() ? value : std::string(kMask);
    for (const std::string& secret : secrets_)
      for (size_t at = value.find(secret); at != std::string::npos;
           at = value.find(secret, at + kMask.size()))
        value.replace(at, secret.size(), kMask);
    return value;
  }

 private:
  std::vector<std::string> secrets_;
};

// "<tr>", then each cell on lines of its own, indented by two blanks.
void WritePropertyRow(AdminRecordset& page, std::string_view name, std::string_view value) {
  HtmlText row(page);
  row.Raw("<tr>").Crlf();
  for (std::string_view cell : {name, value}) {
    row.Raw("  <td>").Crlf().Raw("  ").Html(cell).Crlf().Raw("  </td>").Crlf();
  }
  row.Raw("</tr>");
  page.RW(row.Take());
}

}  // namespace

void DisplayConnProperties(AdminRecordset& page) {
  const std::string connection_string = page.ConnectionString();
  std::shared_ptr<ado::Connection> connection = page.NewConnection();
  connection->Open(connection_string, "", "", -1);
  const PasswordMask mask(connection_string);
  page.RW("<TABLE>");
  page.RW(
      "<TR><TD COLSPAN=2>A D O &nbsp; C O N N E C T I O N &nbsp; P R O P E R T I E S </TD></TR>");
  ado::Properties& properties = connection->Properties();
  for (int32_t i = 0; i < properties.Count(); ++i) {
    std::shared_ptr<ado::Property> property = properties.Item(Variant(i));
    const std::string name = property->Name();
    WritePropertyRow(page, name, mask.Shown(name, TextOrEmpty(property->Value())));
  }
  page.RW("</TABLE>");
  connection->Close();
}

}  // namespace korvex
