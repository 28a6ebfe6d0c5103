/*
 * Compares SHA-256 digests, written as lowercase hex, with known values. Text messages go through
 * a small helper, generated byte messages test the lengths where padding changes the number of
 * blocks, and the last test fixes the byte layout used when taps are hashed.
 */
#include "design/export/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using design::exports::sha256;
using design::exports::sha256_hex;

// Passes the length explicitly, so the terminating null is not hashed and an empty text is a
// message of zero bytes.
std::string hex_of(const std::string& text) {
    return sha256_hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

TEST(Sha256, FipsExamples) {
    // FIPS 180-4 examples: one block, two blocks (the padding spills over),
    // the 896-bit message, and a million 'a's.
    EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An empty message still takes one block, made of padding alone.
    EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex_of("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    EXPECT_EQ(hex_of(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, LengthsAroundTheBlockAgreeWithHashlib) {
    // Message byte i is (7i + 3) mod 256; digests from Python's hashlib.
    const struct {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
    };
    // Padding adds at least 9 bytes, a marker and an 8-byte length: 55 + 9 = 64 fits one block,
    // while 56 needs a second. The same step comes between 119 and 120.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> message(c.length);
        // The pattern repeats only after 256 bytes, so within these lengths no two bytes are equal
        // and a misplaced one alters the message.
        for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>((i * 7 + 3) % 256);
        EXPECT_EQ(sha256_hex(sha256(message)), c.digest) << "length " << c.length;
    }
}

TEST(Sha256, TapsAreHashedAsLittleEndianDoubles) {
    // hashlib.sha256(struct.pack('<3d', -0.5, 1.0, 2.0**-1074))
    const double taps[] = {-0.5, 1.0, 4.9406564584124654e-324};
    // The third tap is the smallest subnormal, which flushing to zero would lose. The digest
    // depends on the exact bits: -0.5 goes in as six zero bytes, then E0 BF.
    EXPECT_EQ(design::exports::taps_sha256_hex(taps), "bd905fee4ff6fff6560c2b08e1bade88f5e89ec2c66bfe4a82c682b1ea047b53");
}

}  // namespace
