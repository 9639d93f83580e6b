// PNG through libpng, its chunk limits set before the header is read.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3dx9/texture/common_image_decoders.h"

namespace platform {
namespace {

// Deflate expands at most 1032 times: bits of pixel data per byte of file.
constexpr std::uint64_t kPngBitsPerByte = 8 * 1032;

// No chunk we keep (PLTE, tRNS) comes near this; libpng's default is 8 MB.
constexpr png_alloc_size_t kPngChunkLimit = 64 * 1024;
// Ancillary chunks libpng may store; every one we do not read is skipped anyway.
constexpr png_uint_32 kPngChunkCacheLimit = 64;

// Chunks that change nothing we decode (we apply no gamma or colour profile): skipped unread, so
// that iCCP, zTXt and iTXt are never inflated. Each name ends with its NUL.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "sTER\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = sizeof kIgnoredChunks / 5;

// One decoding: libpng's state, the bytes it reads and why it stopped. libpng reports errors by
// longjmp, so Decode keeps nothing alive across its setjmp; the state is freed here.
class PngDecoder {
  public:
    PngDecoder(ByteSource& file, const SideLimit& limit)
        : file_(file), size_(file.Size()), limit_(limit) {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning, this,
                                        Allocate, Free);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngDecoder() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool Decode(RgbaImage* image, std::string* error) {
        if (!png_ || !info_) throw std::bad_alloc();
        if (setjmp(png_jmpbuf(png_))) {
            if (outOfMemory_) throw std::bad_alloc();
            *error = Damaged("PNG", reason_);
            return false;
        }
        return Read(image, error);
    }

  private:
    bool Read(RgbaImage* image, std::string* error) {
        png_set_read_fn(png_, this, ReadBytes);
        // Sides are ours to refuse, by CheckDecodedSize below, before any row is reserved:
        // libpng would call a large but sound header damaged.
        png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        png_set_chunk_malloc_max(png_, kPngChunkLimit);
        png_set_chunk_cache_max(png_, kPngChunkCacheLimit);
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                    kIgnoredChunkCount);
        png_read_info(png_, info_);
        const png_uint_32 width = png_get_image_width(png_, info_);
        const png_uint_32 height = png_get_image_height(png_, info_);
        // Held to the file's own depth: a 16-bit RGBA image cannot pack as tightly as a 1-bit one.
        const std::uint64_t bitsPerPixel = std::max<std::uint64_t>(
            1, std::uint64_t{png_get_bit_depth(png_, info_)} * png_get_channels(png_, info_));
        if (!CheckDecodedSize("PNG", width, height, size_, kPngBitsPerByte / bitsPerPixel, limit_,
                              error))
            return false;

        // Everything to 8-bit RGBA: palettes and low depths expanded, tRNS made alpha, 16-bit
        // channels cut to their high byte.
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_channels(png_, info_) != 4 || png_get_bit_depth(png_, info_) != 8 ||
            png_get_rowbytes(png_, info_) != std::size_t{width} * 4) {
            *error = "PNG layout not decoded to 8-bit RGBA";
            return false;
        }

        ReservePixels(image, width, height);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png_, image->pixels.data() + std::size_t{y} * width * 4, nullptr);
        // What follows the image (later chunks, IEND) changes nothing and is not read.
        return true;
    }

    static PngDecoder* From(png_structp png) {
        return static_cast<PngDecoder*>(png_get_io_ptr(png));
    }

    static void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
        PngDecoder* self = From(png);
        if (count > self->size_ - self->at_) png_error(png, "file truncated");
        if (!self->file_.Read(self->at_, count, out, &self->readError_))
            png_error(png, self->readError_.c_str());
        self->at_ += count;
    }

    // libpng warns of what is wrong with a header before its error says only that it is.
    [[noreturn]] static void OnError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
        if (self->warning_[0])
            std::snprintf(self->reason_, sizeof self->reason_, "%s: %s", message, self->warning_);
        else
            std::snprintf(self->reason_, sizeof self->reason_, "%s", message);
        png_longjmp(png, 1);
    }
    // Warnings (a bad CRC in a chunk we skip, a known-bad profile) do not stop the image.
    static void OnWarning(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
        std::snprintf(self->warning_, sizeof self->warning_, "%s", message);
    }

    static png_voidp Allocate(png_structp png, png_alloc_size_t size) {
        void* memory = std::malloc(size);
        if (!memory) static_cast<PngDecoder*>(png_get_mem_ptr(png))->outOfMemory_ = true;
        return memory;
    }
    static void Free(png_structp, png_voidp memory) { std::free(memory); }

    ByteSource& file_;
    std::uint64_t size_;
    const SideLimit& limit_;
    std::uint64_t at_ = 0;
    std::string readError_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool outOfMemory_ = false;
    char warning_[96] = "";
    char reason_[224] = "no reason given";
};

}  // namespace

bool DecodePng(ByteSource& file, const SideLimit& limit, RgbaImage* image, std::string* error) {
    PngDecoder decoder(file, limit);
    return decoder.Decode(image, error);
}

}  // namespace platform
