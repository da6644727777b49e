#include "platform/browser/JsonText.h"

#include <gtest/gtest.h>

namespace kestrix::browser {
namespace {

struct JsonCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const JsonCase& json, std::ostream* out) {
    *out << json.name;
}

class JsonStringTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, EncodesSafely) {
    EXPECT_EQ(JsonString(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringTest,
    ::testing::Values(
        JsonCase{"plain", "abc", "\"abc\""}, JsonCase{"empty", "", "\"\""},
        JsonCase{"quotes", "a\"b'c", "\"a\\\"b'c\""}, JsonCase{"backslash", "C:\\x", "\"C:\\\\x\""},
        JsonCase{"lines", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        JsonCase{"control", std::string("a\x01\x7f", 3), "\"a\\u0001\\u007f\""},
        JsonCase{"zero", std::string("a\0b", 3), "\"a\\u0000b\""},
        JsonCase{"scriptEnd", "</script><b>&", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
        JsonCase{"utf8Kept", "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
        JsonCase{"lineSeparators",
                 "a\xE2\x80\xA8"
                 "b\xE2\x80\xA9",
                 "\"a\\u2028b\\u2029\""},
        JsonCase{"invalidByte",
                 "a\xFF"
                 "b",
                 "\"a\\ufffdb\""},
        JsonCase{"truncatedSequence", "a\xC3", "\"a\\ufffd\""},
        JsonCase{"overlong", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        JsonCase{"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace kestrix::browser
