#include "platform/d3dx9/mesh/xfile_tokens.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/d3dx9/mesh/xfile.h"
#include "platform/io/input_file.h"
#include "platform/io/wide_text.h"
#include "platform/log/log.h"

namespace platform::xfile {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// std::from_chars, also for floats where the standard library has only its integer forms
// (Emscripten's): the C library's correctly rounded strtof/strtod on the same characters, which
// from_chars would take too (no blanks, no '+', no hexadecimal).
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
#if defined(__EMSCRIPTEN__)
    if constexpr (std::is_floating_point_v<T>) {
        const std::string text(first, last);
        if (text.empty() ||
            text.find_first_not_of("0123456789.eE-+infatyINFATY") != std::string::npos ||
            text[0] == '+' || text.find_first_of("xX") != std::string::npos)
            return {first, std::errc::invalid_argument};
        char* end = nullptr;
        errno = 0;
        const T parsed = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text.c_str(), &end))
                                                  : static_cast<T>(std::strtod(text.c_str(), &end));
        if (end == text.c_str()) return {first, std::errc::invalid_argument};
        const char* stop = first + (end - text.c_str());
        if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
        value = parsed;
        return {stop, std::errc()};
    } else {
        return std::from_chars(first, last, value);
    }
#else
    return std::from_chars(first, last, value);
#endif
}

// Whether a number from_chars found out of range is too small rather than too large: its first
// significant digit, once the exponent is applied, stands after the decimal point. Such a number
// reads as zero, as in every other reader.
bool BelowOne(std::string_view text) {
    auto digit = [&](std::size_t at) { return at < text.size() && IsDigit(text[at]); };
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    long long power = 0;  // of ten, of the first significant digit
    bool significant = false;
    for (; digit(i); ++i) {  // the integer part
        if (significant) ++power;
        significant = significant || text[i] != '0';
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; digit(i); ++i) {
            if (!significant) --power;
            significant = significant || text[i] != '0';
        }
    }
    if (!significant) return true;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const bool negative = ++i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        for (; digit(i); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        if (negative) exponent = -exponent;
    }
    return power + exponent < 0;
}

std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Dword(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

[[noreturn]] void FailAt(long offset, const std::string& message) {
    throw XFileError{message, 0, offset};
}

// Binary token codes of the .X format.
enum : std::uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
};

bool IsPunctuation(std::uint16_t token) {
    return (token >= 12 && token <= 18) || token == 31 || (token >= 40 && token <= 53);
}

bool IsDelimiter(std::uint8_t c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\f':
        case '\v':
        case ',':
        case ';':
        case '{':
        case '}':
        case '"':
        case '<':
        case '>':
        case '[':
        case ']':
        case '(':
        case ')':
            return true;
        default:
            return false;
    }
}

// Lines end in "\n", "\r\n" or a lone "\r" (old Mac editors): true at the byte that ends one.
bool EndsLine(const std::uint8_t* at, const std::uint8_t* end) {
    return *at == '\n' || (*at == '\r' && (at + 1 == end || at[1] != '\n'));
}

// Deflate cannot expand data by more than about 1032 to 1; a block claiming more is damaged.
constexpr std::uint64_t kMaxInflateRatio = 1032;

}  // namespace

Header ReadHeader(const std::uint8_t* data, std::size_t size) {
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) FailAt(0, "not a .X file");
    auto field = [data](int at) {
        return platform::io::Excerpt(std::string_view(reinterpret_cast<const char*>(data + at), 4));
    };
    if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0) {
        FailAt(4, "unsupported .X version '" + field(4) + "'");
    }
    Header header{};
    const char* format = reinterpret_cast<const char*>(data + 8);
    if (std::memcmp(format, "txt ", 4) == 0) {
        header = {Encoding::Text, false, 4};
    } else if (std::memcmp(format, "bin ", 4) == 0) {
        header = {Encoding::Binary, false, 4};
    } else if (std::memcmp(format, "tzip", 4) == 0) {
        header = {Encoding::Text, true, 4};
    } else if (std::memcmp(format, "bzip", 4) == 0) {
        header = {Encoding::Binary, true, 4};
    } else {
        FailAt(8, "unknown .X format '" + field(8) + "'");
    }
    if (std::memcmp(data + 12, "0064", 4) == 0) {
        header.floatBytes = 8;
    } else if (std::memcmp(data + 12, "0032", 4) != 0) {
        FailAt(12, "unknown float size '" + field(12) + "'");
    }
    return header;
}

std::vector<std::uint8_t> Decompress(const std::uint8_t* data, std::size_t size) {
    const long base = 16;
    if (size < 4) FailAt(base, "compressed file without its size");
    // Everything is checked against the declared size before it is inflated, so that a small
    // file cannot make the loader reserve or inflate more than a real mesh needs.
    const std::uint32_t declared = Dword(data);
    if (declared < 16) FailAt(base, log::Format("compressed file declares %u bytes", declared));
    const std::uint64_t body = declared - 16;
    if (body > kMeshFileLimit) {
        FailAt(base, "compressed file declares " + platform::io::DescribeSize(declared) +
                         ", more than the " + platform::io::DescribeSize(kMeshFileLimit) +
                         " a mesh may be");
    }
    if (body > (size - 4) * kMaxInflateRatio) {
        FailAt(base,
               log::Format("compressed file declares %u bytes, more than its %zu bytes can hold",
                           declared, size));
    }
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(body));
    std::size_t pos = 4;
    for (int block = 0; pos < size; ++block) {
        if (size - pos < 6)
            FailAt(base + static_cast<long>(pos), log::Format("block %d: truncated header", block));
        const std::uint32_t expected = Word(data + pos);
        const std::uint32_t packed = Word(data + pos + 2);
        if (packed < 2 || packed > size - pos - 4) {
            FailAt(base + static_cast<long>(pos),
                   log::Format("block %d: %u compressed bytes, %zu left", block, packed,
                               size - pos - 4));
        }
        if (data[pos + 4] != 'C' || data[pos + 5] != 'K') {
            FailAt(base + static_cast<long>(pos + 4),
                   log::Format("block %d: no MSZIP signature", block));
        }
        if (expected > (packed - 2) * kMaxInflateRatio + 64) {
            FailAt(base + static_cast<long>(pos),
                   log::Format("block %d: %u bytes cannot come from %u", block, expected, packed));
        }
        if (expected > body - out.size()) {
            FailAt(base + static_cast<long>(pos),
                   log::Format("compressed file declares %u bytes, block %d goes past them",
                               declared, block));
        }
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) FailAt(base, "cannot start inflating");
        // Each block may refer back to the 32 KiB before it.
        const std::size_t history = std::min<std::size_t>(out.size(), 32768);
        int status = Z_OK;
        if (history > 0) {
            status = inflateSetDictionary(&stream, out.data() + out.size() - history,
                                          static_cast<uInt>(history));
        }
        const std::size_t start = out.size();
        out.resize(start + expected);
        stream.next_in = const_cast<Bytef*>(data + pos + 6);
        stream.avail_in = packed - 2;
        stream.next_out = out.data() + start;
        stream.avail_out = expected;
        if (status == Z_OK) status = inflate(&stream, Z_FINISH);
        const std::uint32_t produced = expected - stream.avail_out;
        inflateEnd(&stream);
        if (status != Z_STREAM_END || produced != expected) {
            FailAt(
                base + static_cast<long>(pos),
                log::Format("block %d: inflated %u bytes, expected %u", block, produced, expected));
        }
        pos += 4 + packed;
    }
    if (declared != out.size() + 16) {
        FailAt(base, log::Format("compressed file declares %u bytes, its blocks hold %zu", declared,
                                 out.size() + 16));
    }
    return out;
}

Tokenizer::Tokenizer(const std::uint8_t* data, std::size_t size, Encoding encoding, int floatBytes)
    : begin_(data), pos_(data), end_(data + size), encoding_(encoding), floatBytes_(floatBytes) {}

TokenKind Tokenizer::Peek() {
    if (!loaded_) Load();
    return token_.kind;
}

void Tokenizer::Skip() {
    Peek();
    loaded_ = false;
}

void Tokenizer::Load() {
    if (encoding_ == Encoding::Text) {
        LoadText();
    } else {
        LoadBinary();
    }
    // Counted here, where every brace passes whether it is parsed or skipped.
    if (token_.kind == TokenKind::OpenBrace && ++depth_ > kMeshNestingLimit) {
        Fail(log::Format("objects nested deeper than %d", kMeshNestingLimit));
    }
    if (token_.kind == TokenKind::CloseBrace && depth_ > 0) --depth_;
    loaded_ = true;
}

void Tokenizer::LoadText() {
    for (;;) {
        while (pos_ < end_ && (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\r' || *pos_ == '\n' ||
                               *pos_ == ',' || *pos_ == ';' || *pos_ == '\f' || *pos_ == '\v')) {
            if (EndsLine(pos_, end_)) ++line_;
            ++pos_;
        }
        if (pos_ < end_ && (*pos_ == '#' || (*pos_ == '/' && pos_ + 1 < end_ && pos_[1] == '/'))) {
            while (pos_ < end_ && *pos_ != '\n' && *pos_ != '\r') ++pos_;
            continue;
        }
        break;
    }
    token_ = Token{};
    token_.line = line_;
    token_.offset = pos_ - begin_;
    if (pos_ == end_) return;
    const std::uint8_t c = *pos_;
    auto text = [](const std::uint8_t* from, const std::uint8_t* to) {
        return std::string_view(reinterpret_cast<const char*>(from),
                                static_cast<std::size_t>(to - from));
    };
    if (c == '{' || c == '}') {
        token_.kind = c == '{' ? TokenKind::OpenBrace : TokenKind::CloseBrace;
        ++pos_;
    } else if (c == '"' || c == '<') {
        const std::uint8_t close = c == '"' ? '"' : '>';
        const std::uint8_t* from = pos_ + 1;
        const std::uint8_t* to = from;
        while (to < end_ && *to != close) {
            if (EndsLine(to, end_)) ++line_;
            ++to;
        }
        if (to == end_) {
            line_ = token_.line;
            Fail(c == '"' ? "unterminated string" : "unterminated GUID");
        }
        token_.kind = c == '"' ? TokenKind::String : TokenKind::Guid;
        token_.text = text(from, to);
        pos_ = to + 1;
    } else if (c == '[' || c == ']' || c == '(' || c == ')' || c == '>') {
        token_.kind = TokenKind::Other;
        token_.text = text(pos_, pos_ + 1);
        ++pos_;
    } else {
        const std::uint8_t* to = pos_;
        while (to < end_ && !IsDelimiter(*to)) ++to;
        const bool number = IsDigit(static_cast<char>(c)) ||
                            ((c == '-' || c == '+' || c == '.') && pos_ + 1 < to &&
                             (IsDigit(static_cast<char>(pos_[1])) || pos_[1] == '.'));
        token_.kind = number ? TokenKind::Number : TokenKind::Name;
        token_.text = text(pos_, to);
        if (number) {
            token_.isFloat = token_.text.find_first_of(".eE") != std::string_view::npos;
        }
        pos_ = to;
    }
}

void Tokenizer::LoadBinary() {
    token_ = Token{};
    auto need = [&](std::size_t bytes, const char* what) {
        if (static_cast<std::size_t>(end_ - pos_) < bytes) Fail(log::Format("truncated %s", what));
    };
    for (;;) {
        token_.offset = pos_ - begin_;
        if (listLeft_ > 0) {
            --listLeft_;
            token_.kind = TokenKind::Number;
            if (!listIsFloat_) {
                token_.integer = Dword(pos_);
                token_.value = token_.integer;
                pos_ += 4;
            } else if (floatBytes_ == 4) {
                float f;
                std::memcpy(&f, pos_, 4);
                token_.isFloat = true;
                token_.value = f;
                pos_ += 4;
            } else {
                double d;
                std::memcpy(&d, pos_, 8);
                token_.isFloat = true;
                token_.value = d;
                pos_ += 8;
            }
            return;
        }
        if (pos_ == end_) return;
        need(2, "token");
        const std::uint16_t code = Word(pos_);
        pos_ += 2;
        switch (code) {
            case kName:
            case kString: {
                need(4, "name");
                const std::uint32_t length = Dword(pos_);
                pos_ += 4;
                need(length, code == kName ? "name" : "string");
                token_.kind = code == kName ? TokenKind::Name : TokenKind::String;
                token_.text = std::string_view(reinterpret_cast<const char*>(pos_), length);
                pos_ += length;
                return;
            }
            case kInteger:
                need(4, "integer");
                token_.kind = TokenKind::Number;
                token_.integer = Dword(pos_);
                token_.value = token_.integer;
                pos_ += 4;
                return;
            case kGuid:
                need(16, "GUID");
                token_.kind = TokenKind::Guid;
                pos_ += 16;
                return;
            case kIntegerList:
            case kFloatList: {
                need(4, "list");
                const std::uint32_t count = Dword(pos_);
                pos_ += 4;
                const std::size_t each =
                    code == kIntegerList ? 4 : static_cast<std::size_t>(floatBytes_);
                if (count > static_cast<std::size_t>(end_ - pos_) / each) {
                    Fail(log::Format("list of %u numbers, only %zu bytes left", count,
                                     static_cast<std::size_t>(end_ - pos_)));
                }
                listLeft_ = count;
                listIsFloat_ = code == kFloatList;
                continue;
            }
            case kOpenBrace:
            case kCloseBrace:
                token_.kind = code == kOpenBrace ? TokenKind::OpenBrace : TokenKind::CloseBrace;
                return;
            case kComma:
            case kSemicolon:
                continue;
            case kTemplate:  // the text form spells it as a name
                token_.kind = TokenKind::Name;
                token_.text = "template";
                return;
            default:
                if (!IsPunctuation(code)) {
                    pos_ -= 2;
                    token_.offset = pos_ - begin_;
                    Fail(log::Format("unknown binary token %u", code));
                }
                token_.kind = TokenKind::Other;
                return;
        }
    }
}

const char* Tokenizer::KindName(TokenKind kind) const {
    switch (kind) {
        case TokenKind::End:
            return "the end of the file";
        case TokenKind::Name:
            return "a name";
        case TokenKind::String:
            return "a string";
        case TokenKind::Number:
            return "a number";
        case TokenKind::Guid:
            return "a GUID";
        case TokenKind::OpenBrace:
            return "'{'";
        case TokenKind::CloseBrace:
            return "'}'";
        case TokenKind::Other:
            return "punctuation";
    }
    return "?";
}

void Tokenizer::Unexpected(const char* what) const {
    std::string found = KindName(token_.kind);
    if (token_.kind == TokenKind::Name || token_.kind == TokenKind::String ||
        (token_.kind == TokenKind::Number && encoding_ == Encoding::Text)) {
        found += " '" + platform::io::Excerpt(token_.text, 40) + "'";
    }
    Fail(log::Format("expected %s, found %s", what, found.c_str()));
}

std::string_view Tokenizer::ReadName(const char* what) {
    if (Peek() != TokenKind::Name) Unexpected(what);
    loaded_ = false;
    return token_.text;
}

std::string Tokenizer::ReadString(const char* what) {
    if (Peek() != TokenKind::String) Unexpected(what);
    loaded_ = false;
    return std::string(token_.text);
}

void Tokenizer::Expect(TokenKind kind, const char* what) {
    if (Peek() != kind) Unexpected(what);
    loaded_ = false;
}

// Text numbers are parsed again from their own characters, so every digit counts exactly.
template <typename T>
void Tokenizer::ParseText(T& value, const char* kind, const char* what) const {
    const char* first = token_.text.data();
    const char* last = first + token_.text.size();
    if (first < last && *first == '+') ++first;
    auto result = FromChars(first, last, value);
    if constexpr (std::is_floating_point_v<T>) {
        if (result.ec == std::errc::result_out_of_range && result.ptr == last &&
            BelowOne(token_.text)) {
            value = token_.text[0] == '-' ? -T{0} : T{0};
            result.ec = std::errc();
        }
    }
    if (result.ec != std::errc() || result.ptr != last) {
        Fail(log::Format("bad %s '%s' for %s", kind, platform::io::Excerpt(token_.text, 40).c_str(),
                         what));
    }
}

std::uint32_t Tokenizer::ReadUInt(const char* what) {
    if (Peek() != TokenKind::Number) Unexpected(what);
    if (token_.isFloat) Fail(log::Format("expected an integer for %s", what));
    std::uint32_t value = token_.integer;
    if (encoding_ == Encoding::Text) ParseText(value, "integer", what);
    loaded_ = false;
    return value;
}

float Tokenizer::ReadFloat(const char* what) {
    if (Peek() != TokenKind::Number) Unexpected(what);
    float value = static_cast<float>(token_.value);
    if (encoding_ == Encoding::Text) ParseText(value, "number", what);
    loaded_ = false;
    return value;
}

void Tokenizer::SkipBlock() {
    for (int depth = 1; depth > 0;) {
        switch (Peek()) {
            case TokenKind::End:
                Fail("missing '}' at the end of the file");
            case TokenKind::OpenBrace:
                ++depth;
                break;
            case TokenKind::CloseBrace:
                --depth;
                break;
            default:
                break;
        }
        // The rest of a binary list holds no braces.
        pos_ += static_cast<std::size_t>(listLeft_) *
                (listIsFloat_ ? static_cast<std::size_t>(floatBytes_) : 4);
        listLeft_ = 0;
        loaded_ = false;
    }
}

void Tokenizer::CheckCount(std::uint64_t count, std::uint64_t numbersEach, const char* what) {
    Peek();
    const std::uint64_t left = static_cast<std::uint64_t>(end_ - pos_);
    const std::uint64_t room =
        encoding_ == Encoding::Text ? left / 2 + 2 : listLeft_ + 1 + left / 4;
    if (count > room / numbersEach) {
        Fail(log::Format("%llu %s declared, the rest of the file holds at most %llu",
                         static_cast<unsigned long long>(count), what,
                         static_cast<unsigned long long>(room / numbersEach)));
    }
}

XFileError Tokenizer::At(const std::string& message) const {
    if (encoding_ == Encoding::Text) return XFileError{message, loaded_ ? token_.line : line_, -1};
    return XFileError{message, 0, token_.offset};
}

void Tokenizer::Fail(const std::string& message) const {
    throw At(message);
}

}  // namespace platform::xfile
