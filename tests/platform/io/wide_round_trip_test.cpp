// Wide text and UTF-8 both ways, on both sizes of wchar_t: a character beyond U+FFFF is one
// wchar_t on Linux and a surrogate pair on Windows, and either must give the same UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/io/wide_text.h"

namespace {

TEST(WideText, RoundTripsEveryPlaneOnEitherWcharSize) {
    const struct {
        const wchar_t* wide;
        const char* utf8;
    } cases[] = {
        {L"Veerbird", "Veerbird"},
        {L"\uAE30\uB85D 10", "\xEA\xB8\xB0\xEB\xA1\x9D 10"},  // the running time's label
        {L"\U0001F426", "\xF0\x9F\x90\xA6"},                  // a bird, beyond U+FFFF
        {L"a\U0010FFFFz", "a\xF4\x8F\xBF\xBFz"},              // the last code point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::io::Utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(platform::io::WideFromUtf8(c.utf8), std::wstring(c.wide));
    }
}

}  // namespace
