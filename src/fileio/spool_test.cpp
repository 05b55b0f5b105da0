/*
 * Checks that a Spool returns appended text byte for byte across piece boundaries, in one call per
 * piece, stops at the first failing write, and calls nothing when empty.
 */
#include "fileio/spool.h"

#include <string>

#include <gtest/gtest.h>

namespace vintu::fileio {
namespace {

TEST(Spool, GivesBackWhatWasAppendedAcrossPieces) {
  std::string text(2 * Spool::kPieceBytes + 12345, ' ');
  for (size_t i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('a' + i % 23);
  Spool spool;
  for (size_t at = 0; at < text.size();) {
    // Chunk lengths vary with the offset, from 1 to 100003 bytes, so appends straddle piece
    // boundaries at varying points.
    const size_t n = std::min<size_t>(text.size() - at, 1 + at % 100003);
    spool.Append(std::string_view(text).substr(at, n));
    at += n;
  }
  EXPECT_EQ(text.size(), spool.size());
  std::string back;
  int pieces = 0;
  ASSERT_TRUE(spool.WriteTo([&](std::string_view piece) -> Result<> {
    back += piece;
    ++pieces;
    return {};
  }));
  // Two full pieces plus 12345 bytes make three pieces.
  EXPECT_EQ(3, pieces);
  EXPECT_TRUE(back == text);

  int calls = 0;
  auto failed = spool.WriteTo([&](std::string_view) -> Result<> {
    ++calls;
    return Fail("disk full");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ("disk full", failed.error().text);
  EXPECT_EQ(1, calls);
}

TEST(Spool, AnEmptySpoolWritesNothing) {
  Spool spool;
  spool.Append("");
  EXPECT_TRUE(spool.WriteTo([](std::string_view) -> Result<> { return Fail("called"); }));
}

}  // namespace
}  // namespace vintu::fileio
