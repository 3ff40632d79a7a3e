#include "host/http/basic_auth.h"

#include <gtest/gtest.h>

namespace korvex::host::http {
namespace {

TEST(BasicAuthorization, ParsesUserAndPassword) {
  // "Aladdin:open sesame"
  auto c = ParseBasicAuthorization("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->user, "Aladdin");
  EXPECT_EQ(c->password, "open sesame");

  // Scheme in any case; only the first ":" separates; padding may be left out.
  c = ParseBasicAuthorization("bASIC  dTpwOnc6eA");  // "u:p:w:x"
  ASSERT_TRUE(c);
  EXPECT_EQ(c->user, "u");
  EXPECT_EQ(c->password, "p:w:x");

  c = ParseBasicAuthorization("Basic Og==");  // ":"
  ASSERT_TRUE(c);
  EXPECT_EQ(c->user, "");
  EXPECT_EQ(c->password, "");
}

TEST(BasicAuthorization, RejectsNearMisses) {
  for (const char* bad : {
           "", "Basic", "Basic ",
           "Bearer QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "BasicQWxhZGRpbjpvcGVuIHNlc2FtZQ==",
           "Basic QWxhZGRpbg==",                   // no ":"
           "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=",    // wrong padding
           "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ===",  // too much padding
           "Basic QWxh=ZGRpbjpvcGVuIHNlc2FtZQ==",  // padding inside
           "Basic QWxhZGRpbjpvcGVuIHNlc2FtZ",      // length 4n+1
           "Basic QWxhZGRp*jpvcGVuIHNlc2FtZQ==",   // outside the alphabet
       }) {
    EXPECT_FALSE(ParseBasicAuthorization(bad).has_value()) << bad;
  }
}

TEST(BasicAuth, AcceptsOnlyTheExactUserAndPassword) {
  BasicAuth auth({"admin", "s3cret"});
  EXPECT_TRUE(auth.Accepts("Basic YWRtaW46czNjcmV0"));       // admin:s3cret
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmV"));       // admin:s3cre (truncated)
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmV0eA=="));  // admin:s3cretx
  EXPECT_FALSE(auth.Accepts("Basic QURNSU46czNjcmV0"));      // ADMIN:s3cret
  EXPECT_FALSE(auth.Accepts("Basic czNjcmV0OmFkbWlu"));      // s3cret:admin
  EXPECT_FALSE(auth.Accepts(""));
  EXPECT_NE(BasicAuth::Challenge().find("Basic realm="), std::string::npos);
}

TEST(ConstantTimeEquals, ComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(ConstantTimeEquals("ab", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("", "a"));
  EXPECT_FALSE(ConstantTimeEquals(std::string_view("a\0", 2), "a"));
}

}  // namespace
}  // namespace korvex::host::http
