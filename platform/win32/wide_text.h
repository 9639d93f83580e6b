// Conversions between the platform's wide strings (UTF-32 in wchar_t) and UTF-8, which file
// names and the font and text libraries of the host take.
#pragma once

#include <string>

namespace win32host {

// UTF-8 of text; a surrogate or a value beyond U+10FFFF, which no file name or face name can
// hold, becomes U+FFFD. A null text gives "".
std::string Utf8FromWide(const wchar_t* text);
// The characters of UTF-8 text; a byte that does not begin or continue a well-formed sequence
// becomes U+FFFD, so a damaged name reads as damaged rather than as other characters.
std::wstring WideFromUtf8(const std::string& text);

}  // namespace win32host
