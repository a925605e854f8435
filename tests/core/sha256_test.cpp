#include "format/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrow {
namespace {

// The kept versions' check is SHA-256 itself: the published vectors, one of them
// long enough that its padding takes a second block.
TEST(Sha256, MatchesThePublishedVectors) {
  auto hex = [](const std::string& text) {
    return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace kestrow
