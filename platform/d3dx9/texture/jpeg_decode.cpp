// JPEG through libjpeg(-turbo), with its limits set before the header is read.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
// after jpeglib.h, which it extends
#include <jerror.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/d3dx9/texture/common_image_decoders.h"
#include "platform/io/input_file.h"

namespace platform {
namespace {

// A complete scan codes each 8x8 block in at least one bit.
constexpr std::uint64_t kJpegPixelsPerByte = 8 * 64;

// Encoders write a dozen scans, or a few dozen when they search for the best split; each scan
// walks the whole image, so a few bytes per scan could otherwise buy minutes of decoding.
constexpr int kMaxJpegScans = 100;

// libjpeg's working memory: progressive and multi-scan files keep every 16-bit coefficient of the
// image until the last scan, for the largest image the load accepts with four components
// 512 MiB at 8192 a side; the rest is tables and row buffers.
long WorkingMemoryFor(const SideLimit& limit) {
    const long side = std::min(limit.pixels, kMaxImageSide);
    return long{4} * side * side * 2 + (long{16} << 20);
}

// Warnings after which the image is no longer the file's: libjpeg pads missing data with grey.
bool DamagesImage(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            return true;
        default:
            return false;
    }
}

// Inked CMYK to RGB. Adobe's writers store the channels inverted (255 is no ink).
void InkToRgb(RgbaImage* image, bool inverted) {
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        std::uint8_t* p = &image->pixels[i];
        unsigned k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = inverted ? p[c] : 255u - p[c];
            p[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
        }
        p[3] = 255;
    }
}

// One decoding. libjpeg reports errors by longjmp, so Decode keeps nothing alive across its
// setjmp; libjpeg's state lives here and is freed by the destructor.
class JpegDecoder {
  public:
    JpegDecoder() {
        decompress_.err = jpeg_std_error(&errors_);
        errors_.error_exit = OnError;
        errors_.emit_message = OnMessage;
        errors_.output_message = [](j_common_ptr) {};  // never to stderr: we word the refusal
        decompress_.client_data = this;
        progress_.progress_monitor = OnProgress;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&decompress_); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool Decode(ByteSource& file, std::uint64_t start, const SideLimit& limit, RgbaImage* image,
                std::string* error) {
        if (setjmp(jump_)) return Failed(error);
        return Read(file, start, limit, image, error);
    }

  private:
    enum class Stop { kLibrary, kOutOfMemory, kWorkingMemory, kTooManyScans, kRead };

    bool Read(ByteSource& file, std::uint64_t start, const SideLimit& limit, RgbaImage* image,
              std::string* error) {
        jpeg_create_decompress(&decompress_);
        decompress_.mem->max_memory_to_use = WorkingMemoryFor(limit);
        decompress_.progress = &progress_;
        file_ = &file;
        at_ = start;
        source_.init_source = [](j_decompress_ptr) {};
        source_.fill_input_buffer = Fill;
        source_.skip_input_data = Skip;
        source_.resync_to_restart = jpeg_resync_to_restart;
        source_.term_source = [](j_decompress_ptr) {};
        decompress_.src = &source_;
        const std::uint64_t size = file.Size();
        jpeg_read_header(&decompress_, TRUE);
        const JDIMENSION width = decompress_.image_width;
        const JDIMENSION height = decompress_.image_height;
        if (!CheckDecodedSize("JPEG", width, height, size, kJpegPixelsPerByte, limit, error))
            return false;

        const bool cmyk =
            decompress_.jpeg_color_space == JCS_CMYK || decompress_.jpeg_color_space == JCS_YCCK;
        decompress_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&decompress_);  // reads every scan of a progressive file
        if (decompress_.output_components != 4 || decompress_.output_width != width ||
            decompress_.output_height != height) {
            *error = "JPEG layout not decoded to RGBA";
            return false;
        }
        ReservePixels(image, width, height);
        while (decompress_.output_scanline < height) {
            JSAMPROW row =
                image->pixels.data() + std::size_t{decompress_.output_scanline} * width * 4;
            if (jpeg_read_scanlines(&decompress_, &row, 1) != 1) {
                *error = Damaged("JPEG", "no rows decoded");
                return false;
            }
        }
        jpeg_finish_decompress(&decompress_);  // to EOI: a file cut after its last row is cut
        if (cmyk) InkToRgb(image, decompress_.saw_Adobe_marker);
        return true;
    }

    bool Failed(std::string* error) {
        switch (stop_) {
            case Stop::kOutOfMemory:
                throw std::bad_alloc();
            case Stop::kWorkingMemory:
                *error = "JPEG needs more than the " +
                         platform::io::DescribeSize(
                             static_cast<std::uint64_t>(decompress_.mem->max_memory_to_use)) +
                         " of working memory a JPEG may use";
                break;
            case Stop::kTooManyScans:
                *error = "JPEG has more than " + std::to_string(kMaxJpegScans) + " scans";
                break;
            case Stop::kLibrary:
                *error = Damaged("JPEG", reason_);
                break;
            case Stop::kRead:
                *error = readError_;
                break;
        }
        return false;
    }

    static JpegDecoder* From(j_common_ptr common) {
        return static_cast<JpegDecoder*>(common->client_data);
    }

    [[noreturn]] static void Stopped(j_common_ptr common, Stop stop) {
        JpegDecoder* self = From(common);
        self->stop_ = stop;
        std::longjmp(self->jump_, 1);
    }

    [[noreturn]] static void OnError(j_common_ptr common) {
        int code = common->err->msg_code;
        if (code == JERR_OUT_OF_MEMORY) Stopped(common, Stop::kOutOfMemory);
        // A memory manager without backing store says this when max_memory_to_use is reached.
        if (code == JERR_NO_BACKING_STORE) Stopped(common, Stop::kWorkingMemory);
        (*common->err->format_message)(common, From(common)->reason_);
        Stopped(common, Stop::kLibrary);
    }

    static void OnMessage(j_common_ptr common, int level) {
        if (level >= 0) return;  // trace messages
        if (DamagesImage(common->err->msg_code)) OnError(common);
        ++common->err->num_warnings;
    }

    // The next block of the file for libjpeg; past the end, a made-up EOI after the warning
    // that it is missing, as libjpeg's own sources do (the warning refuses the file).
    static boolean Fill(j_decompress_ptr decompress) {
        JpegDecoder* self = From(reinterpret_cast<j_common_ptr>(decompress));
        const std::uint64_t left = self->file_->Size() - self->at_;
        std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
        std::uint8_t* block = self->block_.data();
        if (count > 0 && !self->file_->Read(self->at_, count, block, &self->readError_))
            Stopped(reinterpret_cast<j_common_ptr>(decompress), Stop::kRead);
        self->at_ += count;
        if (count == 0) {
            WARNMS(decompress, JWRN_JPEG_EOF);
            block[0] = 0xFF;
            block[1] = JPEG_EOI;
            count = 2;
        }
        self->source_.next_input_byte = block;
        self->source_.bytes_in_buffer = count;
        return TRUE;
    }

    static void Skip(j_decompress_ptr decompress, long count) {
        jpeg_source_mgr* source = decompress->src;
        for (; count > static_cast<long>(source->bytes_in_buffer);
             count -= static_cast<long>(source->bytes_in_buffer))
            Fill(decompress);
        if (count <= 0) return;
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    }

    static void OnProgress(j_common_ptr common) {
        if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxJpegScans)
            Stopped(common, Stop::kTooManyScans);
    }

    static constexpr std::size_t kBlock = 64 * 1024;

    jpeg_decompress_struct decompress_{};
    jpeg_error_mgr errors_{};
    jpeg_progress_mgr progress_{};
    jpeg_source_mgr source_{};
    ByteSource* file_ = nullptr;
    std::uint64_t at_ = 0;  // where the next block starts
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kBlock);
    std::string readError_;
    std::jmp_buf jump_{};
    Stop stop_ = Stop::kLibrary;
    char reason_[JMSG_LENGTH_MAX] = "";
};

}  // namespace

bool DecodeJpeg(ByteSource& file, std::uint64_t start, const SideLimit& limit, RgbaImage* image,
                std::string* error) {
    JpegDecoder decoder;
    return decoder.Decode(file, start, limit, image, error);
}

}  // namespace platform
