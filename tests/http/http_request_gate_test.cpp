#include "host/http/request_gate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvex::host::http {
namespace {

// A header that was not sent.
constexpr const char* kNone = nullptr;

std::optional<std::string_view> Header(const char* value) {
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

unsigned StatusOf(const RequestGate& gate, const GateInput& input) {
  std::optional<GateRefusal> refusal = gate.Check(input);
  return refusal ? refusal->status : 0;
}

TEST(RequestGate, AnswersOnlyTheHostNamesItWasGiven) {
  const RequestGate no_password({}, {}, false);
  const RequestGate password({}, {}, true);
  const RequestGate password_and_names({"admin.example.org", "[fe80::1]", "10.0.0.5"}, {}, true);
  const RequestGate no_password_and_names({"admin.example.org"}, {}, false);
  struct Case {
    const char* host;
    unsigned version;
    unsigned no_password, password, password_and_names, no_password_and_names;
  };
  // 0: served.
  const Case cases[] = {
      {"127.0.0.1:8080", 11, 0, 0, 0, 0},
      {"127.9.9.9", 11, 0, 0, 0, 0},
      {"localhost", 11, 0, 0, 0, 0},
      {"LocalHost:80", 11, 0, 0, 0, 0},
      {"[::1]:8080", 11, 0, 0, 0, 0},
      {"[0:0::1]", 11, 0, 0, 0, 0},
      {"evil.example", 11, 421, 0, 421, 421},
      {"evil.example:8080", 11, 421, 0, 421, 421},
      {"localhost.evil.example", 11, 421, 0, 421, 421},
      {"127.0.0.1.evil.example", 11, 421, 0, 421, 421},
      {"127.1", 11, 421, 0, 421, 421},
      {"0.0.0.0", 11, 421, 0, 421, 421},
      {"[::]:8080", 11, 421, 0, 421, 421},
      {"ADMIN.Example.org:8443", 11, 421, 0, 0, 0},
      {"[FE80::1]:80", 11, 421, 0, 0, 421},
      {"10.0.0.5:8080", 11, 421, 0, 0, 421},
      {"admin.example.org.evil.example", 11, 421, 0, 421, 421},
      // Malformed: refused whatever the configuration.
      {"evil.example#@127.0.0.1", 11, 400, 400, 400, 400},
      {"user@127.0.0.1", 11, 400, 400, 400, 400},
      {"127.0.0.1:99999", 11, 400, 400, 400, 400},
      {"127.0.0.1:80x", 11, 400, 400, 400, 400},
      {"[::1", 11, 400, 400, 400, 400},
      {"[::1]x", 11, 400, 400, 400, 400},
      {"[localhost]", 11, 400, 400, 400, 400},
      {":8080", 11, 400, 400, 400, 400},
      {"", 11, 400, 400, 400, 400},
      {kNone, 11, 400, 400, 400, 400},
      // HTTP/1.0 may leave Host out; no browser does.
      {kNone, 10, 0, 0, 0, 0},
      {"evil.example", 10, 421, 0, 421, 421},
  };
  for (const Case& c : cases) {
    GateInput input{"GET", c.version, Header(c.host), {}, {}};
    const char* what = c.host ? c.host : "(no Host)";
    EXPECT_EQ(StatusOf(no_password, input), c.no_password) << what;
    EXPECT_EQ(StatusOf(password, input), c.password) << what;
    EXPECT_EQ(StatusOf(password_and_names, input), c.password_and_names) << what;
    EXPECT_EQ(StatusOf(no_password_and_names, input), c.no_password_and_names) << what;
  }
}

TEST(RequestGate, RefusesWritesFromPagesOfOtherOrigins) {
  const RequestGate gate({"admin.example.org"}, {"https://Admin.Example.org:443"}, false);
  struct Case {
    const char* method;
    const char* host;
    const char* origin;
    const char* referer;
    unsigned status;
  };
  const Case cases[] = {
      // Reading is never refused for its origin; neither is a client that names none.
      {"GET", "127.0.0.1:8080", "http://evil.example", kNone, 0},
      {"HEAD", "127.0.0.1:8080", "http://evil.example", kNone, 0},
      {"POST", "127.0.0.1:8080", kNone, kNone, 0},
      // The request's own origin, in any case, with or without the default port.
      {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080", kNone, 0},
      {"POST", "127.0.0.1:8080", "HTTP://127.0.0.1:08080", kNone, 0},
      {"POST", "localhost", "http://localhost:80", kNone, 0},
      {"POST", "localhost:80", "http://localhost", kNone, 0},
      {"POST", "[::1]:8080", "http://[::1]:8080", kNone, 0},
      {"POST", "admin.example.org", "https://admin.example.org", kNone, 0},
      // Another port, scheme or name is another origin.
      {"POST", "127.0.0.1:8080", "http://127.0.0.1:8081", kNone, 403},
      {"POST", "127.0.0.1:8080", "https://127.0.0.1:8080", kNone, 403},
      {"POST", "127.0.0.1:8080", "http://localhost:8080", kNone, 403},
      {"POST", "127.0.0.1:8080", "http://evil.example", kNone, 403},
      {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080.evil.example", kNone, 403},
      {"POST", "127.0.0.1:8080", "http://admin.example.org", kNone, 403},
      {"POST", "127.0.0.1:8080", "null", kNone, 403},
      {"POST", "127.0.0.1:8080", "", kNone, 403},
      {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080/", kNone, 403},
      {"POST", "127.0.0.1:8080", "//127.0.0.1:8080", kNone, 403},
      // Origin decides when both are sent.
      {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080", "http://evil.example/", 0},
      {"POST", "127.0.0.1:8080", "http://evil.example", "http://127.0.0.1:8080/", 403},
      // Referer, without Origin: its scheme and authority only.
      {"POST", "127.0.0.1:8080", kNone, "http://127.0.0.1:8080/table.ksp?x=1", 0},
      {"POST", "127.0.0.1:8080", kNone, "http://127.0.0.1:8080", 0},
      {"POST", "127.0.0.1:8080", kNone, "http://127.0.0.1:8080#x", 0},
      {"POST", "127.0.0.1:8080", kNone, "http://evil.example/http://127.0.0.1:8080/", 403},
      {"POST", "127.0.0.1:8080", kNone, "http://127.0.0.1:8080@evil.example/", 403},
      {"POST", "127.0.0.1:8080", kNone, "/table.ksp", 403},
      {"POST", "127.0.0.1:8080", kNone, "", 403},
      // Every method but GET and HEAD counts as a write.
      {"PUT", "127.0.0.1:8080", "http://evil.example", kNone, 403},
      {"DELETE", "127.0.0.1:8080", "http://evil.example", kNone, 403},
      {"OPTIONS", "127.0.0.1:8080", "http://evil.example", kNone, 403},
      {"get", "127.0.0.1:8080", "http://evil.example", kNone, 403},
      // Named origins may send them.
      {"POST", "127.0.0.1:8080", "https://admin.example.org", kNone, 0},
      {"POST", "127.0.0.1:8080", kNone, "https://admin.example.org:443/table.ksp", 0},
      {"POST", "127.0.0.1:8080", "http://admin.example.org", kNone, 403},
      // Without Host (HTTP/1.0) the request has no origin of its own.
      {"POST", kNone, "http://127.0.0.1", kNone, 403},
  };
  for (const Case& c : cases) {
    GateInput input{c.method, c.host ? 11u : 10u, Header(c.host), Header(c.origin),
                    Header(c.referer)};
    std::optional<GateRefusal> refusal = gate.Check(input);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status)
        << c.method << " Host " << (c.host ? c.host : "-") << " Origin "
        << (c.origin ? c.origin : "-") << " Referer " << (c.referer ? c.referer : "-");
    if (refusal) {
      EXPECT_EQ(refusal->header, c.origin ? "Origin" : "Referer");
      EXPECT_EQ(refusal->value, c.origin ? c.origin : c.referer);
    }
  }
}

TEST(RequestGate, RefusesNamesAndOriginsThatAreNone) {
  for (const char* name : {"", "evil.example:80", "admin.example.org:", "a b", "http://x", "[::1",
                           "[::1]:80", "::1", "x/y"}) {
    EXPECT_THROW(RequestGate({name}, {}, true), std::invalid_argument) << name;
  }
  for (const char* origin : {"", "evil.example", "http://x/", "http://x/path", "null", "*",
                             "http://", "http://user@x", "://x"}) {
    EXPECT_THROW(RequestGate({}, {origin}, true), std::invalid_argument) << origin;
  }
  EXPECT_NO_THROW(RequestGate({"Admin.Example.org", "[::1]", "10.0.0.5"},
                              {"https://admin.example.org", "http://[::1]:8080"}, true));
}

}  // namespace
}  // namespace korvex::host::http
