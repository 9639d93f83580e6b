// Writes small .X files for tests, benchmarks and fuzz seeds: one list of tokens, emitted as text,
// binary or MSZIP-compressed, so that the same content can be compared across the three forms.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace xwrite {

class XWriter {
  public:
    XWriter& Name(std::string_view name) { return Add(Kind::Name, std::string(name)); }
    XWriter& String(std::string_view text) { return Add(Kind::String, std::string(text)); }
    XWriter& Open() { return Add(Kind::Open, {}); }
    XWriter& Close() { return Add(Kind::Close, {}); }
    XWriter& Ints(const std::vector<std::uint32_t>& values) {
        items_.push_back({Kind::Ints, {}, values, {}});
        return *this;
    }
    XWriter& Floats(const std::vector<float>& values) {
        items_.push_back({Kind::Floats, {}, {}, values});
        return *this;
    }

    std::string Text() const {
        std::string out = "xof 0303txt 0032\n";
        for (const Item& item : items_) {
            switch (item.kind) {
                case Kind::Name:
                    out += item.text + " ";
                    break;
                case Kind::String:
                    out += "\"" + item.text + "\";\n";
                    break;
                case Kind::Open:
                    out += "{\n";
                    break;
                case Kind::Close:
                    out += "}\n";
                    break;
                case Kind::Ints:
                    for (std::uint32_t v : item.ints) out += std::to_string(v) + ";";
                    out += "\n";
                    break;
                case Kind::Floats:
                    for (float v : item.floats) {
                        char number[32];
                        std::snprintf(number, sizeof number, "%.9g;", v);
                        out += number;
                    }
                    out += "\n";
                    break;
            }
        }
        return out;
    }

    std::string Binary() const {
        std::string out = "xof 0303bin 0032";
        for (const Item& item : items_) {
            switch (item.kind) {
                case Kind::Name:
                case Kind::String:
                    Word(out, item.kind == Kind::Name ? 1 : 2);
                    Dword(out, static_cast<std::uint32_t>(item.text.size()));
                    out += item.text;
                    if (item.kind == Kind::String) Word(out, 20);
                    break;
                case Kind::Open:
                    Word(out, 10);
                    break;
                case Kind::Close:
                    Word(out, 11);
                    break;
                case Kind::Ints:
                    Word(out, 6);
                    Dword(out, static_cast<std::uint32_t>(item.ints.size()));
                    for (std::uint32_t v : item.ints) Dword(out, v);
                    break;
                case Kind::Floats:
                    Word(out, 7);
                    Dword(out, static_cast<std::uint32_t>(item.floats.size()));
                    for (float v : item.floats) {
                        std::uint32_t bits;
                        std::memcpy(&bits, &v, 4);
                        Dword(out, bits);
                    }
                    break;
            }
        }
        return out;
    }

  private:
    enum class Kind { Name, String, Open, Close, Ints, Floats };
    struct Item {
        Kind kind;
        std::string text;
        std::vector<std::uint32_t> ints;
        std::vector<float> floats;
    };
    XWriter& Add(Kind kind, std::string text) {
        items_.push_back({kind, std::move(text), {}, {}});
        return *this;
    }
    static void Word(std::string& out, std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    }
    static void Dword(std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::vector<Item> items_;
};

// The MSZIP form of a plain .X file ("txt " becomes "tzip", "bin " becomes "bzip"), in blocks
// of `blockSize` bytes, each deflated with the blocks before it as history.
inline std::string Compress(const std::string& plain, std::size_t blockSize = 32768) {
    std::string out = plain.substr(0, 16);
    std::memcpy(&out[8], plain.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip", 4);
    const std::uint32_t total = static_cast<std::uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((total >> (8 * i)) & 0xFF);
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (std::size_t pos = 16; pos < plain.size(); pos += blockSize) {
        const std::size_t size = std::min(blockSize, plain.size() - pos);
        std::vector<unsigned char> packed(deflateBound(&stream, size) + 16);
        deflateReset(&stream);
        const std::size_t history = std::min<std::size_t>(pos - 16, 32768);
        if (history > 0) {
            deflateSetDictionary(&stream,
                                 reinterpret_cast<const Bytef*>(plain.data() + pos - history),
                                 static_cast<uInt>(history));
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data() + pos));
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        const std::size_t used = packed.size() - stream.avail_out;
        const std::uint16_t header[2] = {static_cast<std::uint16_t>(size),
                                         static_cast<std::uint16_t>(used + 2)};
        out.append(reinterpret_cast<const char*>(header), 4);
        out += "CK";
        out.append(reinterpret_cast<const char*>(packed.data()), used);
    }
    deflateEnd(&stream);
    return out;
}

}  // namespace xwrite
