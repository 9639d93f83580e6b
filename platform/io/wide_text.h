// Conversions between the platform's wide strings (UTF-32 in wchar_t) and UTF-8, which file
// names and the font and text libraries of the host take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::io {

// UTF-8 of text; a surrogate or a value beyond U+10FFFF, which no file name or face name can
// hold, becomes U+FFFD. A null text gives "".
std::string Utf8FromWide(const wchar_t* text);
// The characters of UTF-8 text; a byte that does not begin or continue a well-formed sequence
// becomes U+FFFD, so a damaged name reads as damaged rather than as other characters.
std::wstring WideFromUtf8(const std::string& text);

// Outside input made safe to quote in a message: at most `most` characters (then an ellipsis),
// with control characters escaped (\n, \t, \x1B) and bytes of invalid UTF-8 shown as \xNN, so
// no input can reach a terminal raw or make a message arbitrarily long.
std::string Excerpt(std::string_view text, std::size_t most = 80);
// A file's path for a message, as Excerpt shows text, except on Windows, where a backslash can
// only separate folders: there it shows as itself, so that the path reads as the player typed it.
std::string ExcerptPath(std::string_view path, std::size_t most = 80);

}  // namespace platform::io
