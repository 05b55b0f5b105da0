/*
 * Tests UUID generation and the version-7 time round trip. Batch version-4 ids must match the v4
 * pattern and be distinct. Version-7 ids must carry their time and parse back in either case, and
 * malformed or other-version text must be refused.
 */
#include "types/uuid.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu {
namespace {

using std::chrono::milliseconds;

TEST(Uuid, ManyAtOnceAreDistinctVersion4Uuids) {
  const std::vector<std::string> ids = NewUuids(1000);
  ASSERT_EQ(1000u, ids.size());
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const std::string& id : ids) EXPECT_TRUE(std::regex_match(id, v4)) << id;
  // A set of all the ids with the same size as the list means there are no duplicates.
  EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size());
  EXPECT_TRUE(NewUuids(0).empty());
}

TEST(UuidV7, CarriesItsTimeVersionAndVariant) {
  const UnixMillis at{milliseconds(1765843200123)};
  const std::string a = UuidV7At(at);
  const std::string b = UuidV7At(at);
  // The same time yields different random tails.
  EXPECT_NE(a, b);  // the rest is random
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << a;
  EXPECT_EQ(at, UuidV7Time(a));
  // The time is the first 48 bits, big-endian.
  EXPECT_EQ("019b2474-e87b", a.substr(0, 13));

  // Upper-cased text must still parse, since HexValue accepts both cases.
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(at, UuidV7Time(upper));

  const auto now = std::chrono::system_clock::now();
  auto fresh = UuidV7Time(NewUuidV7());
  ASSERT_TRUE(fresh);
  // Five seconds of slack allows for the clock moving between the two reads.
  EXPECT_LE(std::chrono::abs(*fresh - now), std::chrono::seconds(5));
}

TEST(UuidV7, RefusesWhatIsNotAVersion7Uuid) {
  const std::string v7 = UuidV7At(UnixMillis(milliseconds(1)));
  // These are refused in turn: a version-4 id, empty text, 35 and 37 characters, a non-hex digit,
  // variant digit c, a wrong separator, and short text.
  for (std::string text : {NewUuid(), std::string(""), v7.substr(1), v7 + "0",
                           std::string("019b2594-2d7b-7000-8000-00000000000g"),
                           std::string("019b2594-2d7b-7000-c000-000000000000"),
                           std::string("019b2594+2d7b-7000-8000-000000000000"),
                           std::string("n1")}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UuidV7Time(text));
  }
}

}  // namespace
}  // namespace vintu
