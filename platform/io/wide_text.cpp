#include "platform/io/wide_text.h"

#include <cstdint>
#include <cstdio>

namespace platform::io {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Utf8FromWide(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != L'\0'; ++text) {
        auto c = static_cast<char32_t>(static_cast<std::uint32_t>(*text));
        // Windows' wide text is UTF-16: a surrogate pair is one character.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 &&
            text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
            ++text;
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

// Decodes the sequence at text[i], moving i past it; false (and c = U+FFFD) when the bytes
// there do not begin a well-formed sequence.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead >= 0x80 && extra == 0) {  // a continuation byte with nothing to continue
        c = kReplacement;
        return false;
    }
    c = extra ? lead & (0x3Fu >> extra) : lead;
    int taken = 0;
    for (; taken < extra && i < text.size(); ++taken, ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) break;
        c = c << 6 | (next & 0x3Fu);
    }
    // Overlong forms spell a character that has a shorter one: not well formed.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    const bool wellFormed = taken == extra && lead < 0xF8 && c >= kLeast[extra] && IsScalar(c);
    if (!wellFormed) c = kReplacement;
    return wellFormed;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    std::wstring out;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < text.size()) {
        DecodeUtf8(text, i, c);
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

namespace {

std::string ExcerptText(std::string_view text, std::size_t most, bool escapeBackslash) {
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    char buffer[16];
    while (i < text.size()) {
        if (shown == most) {
            out += "\xE2\x80\xA6";  // U+2026, an ellipsis
            break;
        }
        const std::size_t start = i;
        char32_t c = 0;
        if (!DecodeUtf8(text, i, c)) {
            // Every byte of a damaged sequence shown as it is, so nothing reads as another text.
            for (std::size_t k = start; k < i; ++k) {
                std::snprintf(buffer, sizeof buffer, "\\x%02X",
                              static_cast<unsigned char>(text[k]));
                out += buffer;
            }
        } else if (c == '\\' && escapeBackslash) {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
                    out += buffer;
            }
        } else {
            out.append(text, start, i - start);
        }
        ++shown;
    }
    return out;
}

}  // namespace

std::string Excerpt(std::string_view text, std::size_t most) {
    return ExcerptText(text, most, true);
}

std::string ExcerptPath(std::string_view path, std::size_t most) {
#ifdef _WIN32
    return ExcerptText(path, most, false);
#else
    return ExcerptText(path, most, true);
#endif
}

}  // namespace platform::io
