/*
 * Checks the default key search and the key path helpers. A temporary directory stands in as
 * $HOME, and key files are added to it one at a time so that the answer can be watched as it
 * changes. The search reports an error when $HOME is unset or when no key has its public half.
 */
#include "account/auth/key_locations.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::interactions::auth {
namespace {

using testutil::ScopedEnv;
using testutil::ScopedTempDir;
using testutil::WriteFile;

TEST(TestKeyLocations, FirstDefaultNameWithAPublicKeyWins) {
  ScopedTempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  std::filesystem::create_directory(home.File(".ssh"));

  // With an empty ~/.ssh, none of the default names has a file, so the search fails with "no keys
  // found".
  auto none = TestKeyLocations(DefaultSSHKeyLocations());
  ASSERT_FALSE(none);
  EXPECT_EQ("no keys found", none.error().text);

  WriteFile(home.File(".ssh/id_ed25519"), "private key only");
  // A private key alone is not enough: the search only takes a name whose ".pub" file exists.
  EXPECT_FALSE(TestKeyLocations(DefaultSSHKeyLocations()));
  // The public key file is empty, so only its presence counts, not what it holds.
  WriteFile(home.File(".ssh/id_ed25519.pub"), "");
  EXPECT_EQ(home.File(".ssh/id_ed25519.pub"), *TestKeyLocations(DefaultSSHKeyLocations()));
  WriteFile(home.File(".ssh/id_rsa.pub"), "");
  // Once id_rsa.pub appears it wins over id_ed25519.pub, so id_rsa comes earlier in the default
  // order.
  EXPECT_EQ(home.File(".ssh/id_rsa.pub"), *TestKeyLocations(DefaultSSHKeyLocations()));
}

TEST(TestKeyLocations, NeedsAHome) {
  // Passing nullptr to ScopedEnv unsets the variable for the test's scope.
  ScopedEnv env("HOME", nullptr);
  auto got = TestKeyLocations(DefaultSSHKeyLocations());
  ASSERT_FALSE(got);
  EXPECT_EQ("$HOME is not defined", got.error().text);
}

TEST(KeyLocations, PathHelpers) {
  EXPECT_EQ("/home/u/.ssh/id_rsa", InferPrivKeyLocation("/home/u/.ssh/id_rsa.pub"));
  EXPECT_EQ("/home/u/.ssh/id_rsa", InferPrivKeyLocation("/home/u/.ssh/id_rsa"));
  // Only a trailing ".pub" is removed, so a name with ".pub" in the middle is returned unchanged.
  EXPECT_EQ("key.pub.bak", InferPrivKeyLocation("key.pub.bak"));
  // A bare ".pub" loses its whole text and becomes the empty path.
  EXPECT_EQ("", InferPrivKeyLocation(".pub"));
  EXPECT_EQ("typed", InputOrDefault("typed", "default"));
  EXPECT_EQ("default", InputOrDefault("", "default"));
}

}  // namespace
}  // namespace vintu::interactions::auth
