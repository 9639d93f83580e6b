// Reading the body of a .X file as a stream of tokens, the same way for text and binary files.
// Internal to the loader; every fault is thrown as XFileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xfile {

// A damaged file: the message, and the line (text files) or byte offset (binary ones).
struct XFileError {
    std::string message;
    long line;    // 0 when unknown
    long offset;  // -1 when unknown
};

enum class Encoding { Text, Binary };

struct Header {
    Encoding encoding;
    bool compressed;
    int floatBytes;  // 4 or 8
};

// Parses the 16-byte header ("xof 0303txt 0032"); throws when the data is not a .X file.
Header ReadHeader(const std::uint8_t* data, std::size_t size);

// Inflates the MSZIP blocks that follow the header of a compressed file; a file that declares
// more than kMeshFileLimit, or blocks that would inflate past what it declares, are refused
// before they are inflated.
std::vector<std::uint8_t> Decompress(const std::uint8_t* data, std::size_t size);

enum class TokenKind { End, Name, String, Number, Guid, OpenBrace, CloseBrace, Other };

class Tokenizer {
  public:
    // data/size: the body after the header, already decompressed. Separators are skipped.
    Tokenizer(const std::uint8_t* data, std::size_t size, Encoding encoding, int floatBytes);

    TokenKind Peek();
    // Name or string text (valid until the next call), or throws naming `what`.
    std::string_view ReadName(const char* what);
    std::string ReadString(const char* what);
    std::uint32_t ReadUInt(const char* what);
    float ReadFloat(const char* what);
    void Expect(TokenKind kind, const char* what);
    // Consumes whatever token comes next.
    void Skip();
    // After an opening brace: skips to the matching closing brace, nested objects included.
    void SkipBlock();

    // Throws when `count` items of `numbersEach` numbers cannot fit in what is left, so that
    // nothing is reserved for counts the file cannot hold.
    void CheckCount(std::uint64_t count, std::uint64_t numbersEach, const char* what);

    [[noreturn]] void Fail(const std::string& message) const;
    template <typename T>
    void ParseText(T& value, const char* kind, const char* what) const;
    // The error Fail would throw here, for faults found later (an unresolved reference).
    XFileError At(const std::string& message) const;

  private:
    struct Token {
        TokenKind kind = TokenKind::End;
        std::string_view text;      // name, string or text number
        bool isFloat = false;       // a binary float, or a text number with '.' or an exponent
        double value = 0;           // binary numbers
        std::uint32_t integer = 0;  // binary integers
        long line = 0;
        long offset = 0;
    };

    void Load();
    void LoadText();
    void LoadBinary();
    const char* KindName(TokenKind kind) const;
    [[noreturn]] void Unexpected(const char* what) const;

    const std::uint8_t* begin_;
    const std::uint8_t* pos_;
    const std::uint8_t* end_;
    Encoding encoding_;
    int floatBytes_;
    long line_ = 1;
    Token token_;
    bool loaded_ = false;
    int depth_ = 0;  // braces open
    // Inside a binary integer or float list: numbers left and their element size.
    std::uint32_t listLeft_ = 0;
    bool listIsFloat_ = false;
};

}  // namespace platform::xfile
