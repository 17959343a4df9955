// SHA-256 and base64 against the published test vectors, and lengths on
// either side of the padding's block boundary.
#include "report/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each byte becomes two lowercase hex digits, high nibble first: 0xba gives "ba".
std::string hexOf(const std::array<uint8_t, 32>& digest) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

TEST(Sha256, KnownDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // The length fits the last block (55), just does not (63), fills it
      // (64), and two blocks on (119).
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Digests are compared as hex; the failure message gives the length rather than the text, which
  // can be a million bytes.
  for (const auto& c : cases)
    EXPECT_EQ(hexOf(sha256(c.text)), c.digest) << c.text.size() << " bytes";
}

TEST(Sha256, Base64AndThePolicySource) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xff\xfe\xfd", "//79"}};
  // Every three bytes become four characters; one or two left over give two or three characters
  // padded with = to four, as "f" gives "Zg==" and "fooba" gives "Zm9vYmE=".
  for (const auto& c : cases) EXPECT_EQ(base64(c.text), c.encoded) << c.text;
  // The source is sha256- and the base64 of the digest, in single quotes: "ungW" encodes the bytes
  // ba 78 16 that open the "abc" digest above.
  EXPECT_EQ(cspHashSource("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}
