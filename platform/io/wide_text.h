// Conversions between the platform's wide strings (UTF-32 in wchar_t; UTF-16 on Windows) and the
// byte strings that file names and the host's font and text libraries take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::io {

// The bytes of wide text: UTF-8, except that U+DC80 to U+DCFF (which WideFromUtf8 makes of bytes
// that are not UTF-8) give those bytes back. Any other surrogate, or a value beyond U+10FFFF,
// becomes U+FFFD. A null text gives "".
std::string Utf8FromWide(const wchar_t* text);
// The characters of UTF-8 text. Each byte that does not begin or continue a well-formed sequence
// becomes U+DC00 plus the byte, a code point that well-formed text never holds, so any byte
// string comes back whole from Utf8FromWide: a file whose name is not UTF-8 can still be opened.
// Such text is for passing on, never for showing: Excerpt shows those bytes escaped.
std::wstring WideFromUtf8(const std::string& text);
// Text with each byte that is not part of well-formed UTF-8 replaced by U+FFFD, for outputs
// that must be valid UTF-8 (JSON).
std::string WellFormedUtf8(std::string_view text);

// Outside input made safe to quote in a message: control characters (\n, \t, \x1B), invisible
// format characters such as U+FEFF or the bidirectional overrides (\uFEFF) and bytes of invalid
// UTF-8 (\xNN) escaped, so no input can reach a terminal raw or read as other text; and at most
// `most` characters, the middle cut out for an ellipsis, so that both ends of a long path stay.
std::string Excerpt(std::string_view text, std::size_t most = 80);
// A file's path for a message, as Excerpt shows text, except on Windows, where a backslash can
// only separate folders: there it shows as itself, so that the path reads as the player typed it.
std::string ExcerptPath(std::string_view path, std::size_t most = 80);

}  // namespace platform::io
