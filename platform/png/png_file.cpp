#include "platform/png/png_file.h"

#include <png.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace platform {

bool WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* rgba, PngChannels channels, std::string& error) {
    if (width == 0 || height == 0 || !rgba) {
        error = "no pixels to write";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    const std::uint8_t* pixels = rgba;
    std::vector<std::uint8_t> rgb;
    try {
        if (channels == PngChannels::kRgb) {
            // The simplified API writes the buffer's own layout, so alpha goes before writing.
            const std::size_t count = std::size_t{width} * height;
            rgb.resize(count * 3);
            for (std::size_t i = 0; i < count; ++i) {
                rgb[i * 3] = rgba[i * 4];
                rgb[i * 3 + 1] = rgba[i * 4 + 1];
                rgb[i * 3 + 2] = rgba[i * 4 + 2];
            }
            pixels = rgb.data();
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    image.format = channels == PngChannels::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr) != 0;
    if (!ok) error = image.message[0] ? image.message : "cannot write";
    // A full disk may tell only at the flush or the close.
    if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
        ok = false;
        error = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    png_image_free(&image);
    // A cut file would pass for a picture; a device or a pipe written to is not ours to remove.
    struct stat info {};
#ifdef _WIN32
    const int statResult = ::stat(path.c_str(), &info);  // no symbolic links to mind
#else
    const int statResult = ::lstat(path.c_str(), &info);
#endif
    if (!ok && statResult == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
    return ok;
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
