/*
 * Checks Base64 encoding and decoding against known pairs and on input longer than one line.
 */
#include <gtest/gtest.h>

#include <string>

#include "Velt.Sys/Base64.h"

namespace {

TEST(Base64, StandardVectorsBothWays) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    // The last pair covers both symbols beyond letters and digits: FB FF BF splits into the
    // six-bit values 62, 63, 62, 63.
    const Case cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, LongInputHasNoLineBreaksAndLineBreaksAreSkippedOnInput) {
    const std::string bytes(100, '\x7F');
    const std::string text = Base64Encode(bytes);
    // 100 bytes make 34 groups, the last one padded: 34 * 4 = 136.
    EXPECT_EQ(text.size(), 136u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64Decode(text.substr(0, 76) + "\r\n" + text.substr(76)), bytes);
}

}  // namespace
