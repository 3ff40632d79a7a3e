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
  EXPECT_TRUE(auth.Accepts("basic YWRtaW46czNjcmV0"));       // the scheme in any case
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmV"));       // admin:s3cre (truncated)
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmV0eA=="));  // admin:s3cretx
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmV0AA=="));  // admin:s3cret and a NUL
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46czNjcmVU"));      // admin:s3creT
  EXPECT_FALSE(auth.Accepts("Basic QURNSU46czNjcmV0"));      // ADMIN:s3cret
  EXPECT_FALSE(auth.Accepts("Basic czNjcmV0OmFkbWlu"));      // s3cret:admin
  EXPECT_FALSE(auth.Accepts("Basic YWRtaW46"));              // admin: (no password)
  EXPECT_FALSE(auth.Accepts(""));
}

}  // namespace
}  // namespace korvex::host::http
