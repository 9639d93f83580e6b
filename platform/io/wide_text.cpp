#include "platform/io/wide_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

namespace platform::io {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte that is not UTF-8 travels in wide text as this plus the byte: U+DC80 to U+DCFF, lone
// low surrogates, which no well-formed text holds.
constexpr char32_t kEscapedByte = 0xDC00;

bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

bool IsEscapedByte(char32_t c) {
    return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF;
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

// Decodes the sequence at text[i], moving i past it; false (and c = U+FFFD) when the bytes
// there do not begin a well-formed sequence. Every byte of such a sequence is 0x80 or above.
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

void AppendWide(std::wstring& out, char32_t c) {
    if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
        out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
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
        if (IsEscapedByte(c)) {
            out += static_cast<char>(c - kEscapedByte);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::wstring WideFromUtf8(const std::string& text) {
    std::wstring out;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (DecodeUtf8(text, i, c)) {
            AppendWide(out, c);
        } else {
            for (std::size_t k = start; k < i; ++k)
                AppendWide(out, kEscapedByte + static_cast<unsigned char>(text[k]));
        }
    }
    return out;
}

std::string WellFormedUtf8(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (DecodeUtf8(text, i, c)) {
            out.append(text, start, i - start);
        } else {
            AppendUtf8(out, kReplacement);
        }
    }
    return out;
}

namespace {

// Characters that show nothing yet change how the text around them reads: Unicode's format
// characters (the byte-order mark, zero-width spaces and joiners, the bidirectional embeddings,
// overrides and isolates, tags) and the line and paragraph separators.
bool IsFormatCharacter(char32_t c) {
    static constexpr char32_t kRanges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    if (c < 0xAD) return false;
    for (const auto& range : kRanges) {
        if (c >= range[0] && c <= range[1]) return true;
    }
    return false;
}

// One character of text[start, end) as a message shows it; ok is false for a damaged sequence.
void AppendShown(std::string& out, std::string_view text, std::size_t start, std::size_t end,
                 bool ok, char32_t c, bool escapeBackslash) {
    char buffer[16];
    if (!ok) {
        // Every byte of a damaged sequence shown as it is, so nothing reads as another text.
        for (std::size_t k = start; k < end; ++k) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[k]));
            out += buffer;
        }
    } else if (c == '\\' && escapeBackslash) {
        out += "\\\\";
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
        out += buffer;
    } else if (IsFormatCharacter(c)) {
        std::snprintf(buffer, sizeof buffer, c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                      static_cast<unsigned>(c));
        out += buffer;
    } else {
        out.append(text, start, end - start);
    }
}

// Appends at most count characters of text from byte `from` on, as shown; returns where it
// stopped.
std::size_t AppendShownRun(std::string& out, std::string_view text, std::size_t from,
                           std::size_t count, bool escapeBackslash) {
    std::size_t i = from;
    char32_t c = 0;
    for (std::size_t shown = 0; i < text.size() && shown < count; ++shown) {
        const std::size_t start = i;
        const bool ok = DecodeUtf8(text, i, c);
        AppendShown(out, text, start, i, ok, c, escapeBackslash);
    }
    return i;
}

std::string ExcerptText(std::string_view text, std::size_t most, bool escapeBackslash) {
    // Counting stops one past the limit, so a huge input costs no more than a short one.
    std::size_t i = 0;
    std::size_t count = 0;
    char32_t c = 0;
    for (; i < text.size() && count <= most; ++count) DecodeUtf8(text, i, c);
    std::string out;
    if (count <= most) {
        AppendShownRun(out, text, 0, count, escapeBackslash);
        return out;
    }
    const std::size_t tail = most / 2;
    const std::size_t headEnd = AppendShownRun(out, text, 0, most - tail, escapeBackslash);
    out += "\xE2\x80\xA6";  // U+2026, an ellipsis
    if (tail == 0) return out;
    // The last `tail` characters: no character is longer than 4 bytes, so they start within
    // the last 4 x tail bytes; step back to the start of a sequence before decoding from there.
    std::size_t from = text.size() - std::min(text.size() - headEnd, 4 * tail);
    for (int back = 0;
         back < 3 && from > headEnd && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80;
         ++back)
        --from;
    std::vector<std::size_t> starts;
    for (std::size_t k = from; k < text.size();) {
        starts.push_back(k);
        DecodeUtf8(text, k, c);
    }
    const std::size_t first = starts.size() > tail ? starts[starts.size() - tail] : from;
    AppendShownRun(out, text, first, tail, escapeBackslash);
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
