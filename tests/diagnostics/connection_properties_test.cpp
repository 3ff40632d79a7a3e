#include "diagnostics/connection_properties.h"

#include <gtest/gtest.h>

#include "support/diagnostics_fixture.h"

namespace korvex::testing {
namespace {

std::string Row(const std::string& name, const std::string& value) {
  return "<tr>\r\n  <td>\r\n  " + name + "\r\n  </td>\r\n  <td>\r\n  " + value +
         "\r\n  </td>\r\n</tr>";
}

// Whatever carries it (its own key, a key named as a password, a connection string quoted
// inside the string, an address), a password never reaches the page, and the rest of a
// value that held it still shows.
TEST(DisplayConnProperties, PasswordsOfTheStringNeverShow) {
  TempFolder folder;
  std::string db = ShelvesDatabase(folder);
  struct Case {
    std::string keys;        // after Provider and Data Source
    std::string secret;      // must not appear
    std::string shown_rows;  // must appear, in order
  } cases[] = {
      {"User ID=admin;Password=s3cr&t", "s3cr",
       Row("User ID", "admin") + Row("Password", "********")},
      {"PWD='p;w d'", "p;w d", Row("PWD", "********")},
      {"Jet OLEDB:Database Password=jetpw;Mode=Share Deny None", "jetpw",
       Row("Jet OLEDB:Database Password", "********") + Row("Mode", "Share Deny None")},
      {"Extended Properties=\"DSN=x;Pwd=innerpw\"", "innerpw",
       Row("Extended Properties", "DSN=x;Pwd=********")},
      {"Extended Properties='host=db password=pgpw user=ann'", "pgpw",
       Row("Extended Properties", "host=db password=********")},
      {"Location=postgresql://ann:urlpw@db.example/shop", "urlpw",
       Row("Location", "postgresql://ann:********@db.example/shop")},
      {"Password=first;password=2nd", "first", Row("password", "********")},
      {"Password=;User ID=nobody", "", Row("Password", "") + Row("User ID", "nobody")},
  };
  KORVEX_SQLITE_ONLY();  // the rows the SQLite provider reports around the string's own
  for (const Case& c : cases) {
    bool shared_opened = true;
    PageResult page = RunProductPage([&](AdminRecordset& page) {
      page.ConnectionString("Provider=SQLite;Data Source='" + db + "';" + c.keys);
      page.Call("DisplayConnProperties", {});
      shared_opened = page.ConnectionIsOpen();
    });
    ASSERT_FALSE(page.error) << c.keys << ": " << page.error->description();
    EXPECT_FALSE(shared_opened) << "a connection of its own";
    const std::string& body = page.body;
    if (!c.secret.empty()) {
      EXPECT_EQ(body.find(c.secret), std::string::npos) << body;
    }
    EXPECT_TRUE(
        body.starts_with("<TABLE><TR><TD COLSPAN=2>A D O &nbsp; C O N N E C T I O N "
                         "&nbsp; P R O P E R T I E S </TD></TR>" +
                         Row("Provider Name", "SQLite")))
        << body;
    EXPECT_NE(body.find(Row("DBMS Name", "SQLite")), std::string::npos);
    EXPECT_NE(body.find(c.shown_rows + "</TABLE>"), std::string::npos) << body;
    EXPECT_EQ(body.find("Provider=SQLite"), std::string::npos);
  }
}

TEST(DisplayConnProperties, FailingOpenIsRaised) {
  TempFolder folder;
  PageResult page = RunProductPage([&](AdminRecordset& page) {
    page.DatabasePath((folder.path() / "gone.db").string());
    page.DisplayConnProperties();
  });
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.body, "");
}

}  // namespace
}  // namespace korvex::testing
