#include "platform/png/png_file.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "platform/io/output_file.h"

namespace platform {

namespace {

// Where libpng's writes go, and why the first that failed did.
struct PngSink {
    io::OutputFile* out;
    std::string error;
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool written = false;
    try {  // no exception may cross libpng's frames
        written = sink->out->Write(bytes, size, sink->error);
    } catch (const std::bad_alloc&) {
        sink->error = "out of memory";
    }
    if (!written) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}  // OutputFile::Close writes what is queued

[[noreturn]] void StopOnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->error.empty()) sink->error = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The rows through libpng, streamed to out; false with the reason in sink.error.
bool WriteRows(PngSink& sink, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
               PngChannels channels) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, &StopOnError, &IgnoreWarning);
    if (!png) {
        sink.error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Nothing with a destructor lives in this frame past this point: libpng leaves by longjmp.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (sink.error.empty()) sink.error = "out of memory";
        return false;
    }
    png_set_write_fn(png, &sink, &WriteToSink, &FlushNothing);
    const bool rgb = channels == PngChannels::kRgb;
    png_set_IHDR(png, info, width, height, 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // RGB rows are written from the RGBA pixels, each fourth byte left out.
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgba + std::size_t{y} * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba, PngChannels channels, std::string& error) {
    if (width == 0 || height == 0 || !rgba) {
        error = "no pixels to write";
        return false;
    }
    io::OutputFile out;
    if (!out.Open(path, error)) return false;
    PngSink sink{&out, {}};
    if (!WriteRows(sink, width, height, rgba, channels)) {
        error = sink.error;
        return false;  // the unfinished file goes with out
    }
    return out.Close(error);
}

bool ReadPngFile(const std::string& path, std::uint32_t& width, std::uint32_t& height,
                 std::vector<std::uint8_t>& rgba, std::string& error) {
    constexpr std::uint32_t kMostSide = 8192;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message[0] ? image.message : "cannot read";
        return false;
    }
    if (image.width > kMostSide || image.height > kMostSide) {
        error = "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " is larger than 8192 a side";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    try {
        rgba.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        error = "out of memory";
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : "damaged";
        rgba.clear();
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

}  // namespace platform
