// wsprintfW for the conversions the game uses; anything else is copied out as written, so a
// format we do not know never consumes an argument.
#include <climits>

#include "platform/win32/win32.h"

namespace {

// Writes value right-aligned in width characters; returns the characters written.
int WriteInt(LPWSTR out, int value, int width) {
    wchar_t digits[16];
    int count = 0;
    // Unsigned magnitude, so INT_MIN needs no special case.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) digits[count++] = L'-';
    int written = 0;
    for (int pad = width - count; pad > 0; --pad) out[written++] = L' ';
    while (count > 0) out[written++] = digits[--count];
    return written;
}

// Widths beyond this are not a format the game writes; such a conversion is copied literally.
constexpr int kMaxWidth = 4096;

}  // namespace

int wvsprintfW(LPWSTR buffer, LPCWSTR format, std::va_list args) {
    int written = 0;
    const wchar_t* p = format;
    while (*p != L'\0') {
        if (*p != L'%') {
            buffer[written++] = *p++;
            continue;
        }
        const wchar_t* spec = p++;
        int width = 0;
        bool widthOk = true;
        while (*p >= L'0' && *p <= L'9') {
            width = width * 10 + static_cast<int>(*p - L'0');
            if (width > kMaxWidth) widthOk = false;
            if (!widthOk) width = kMaxWidth;
            ++p;
        }
        const bool hasWidth = p != spec + 1;
        if (*p == L'd' && widthOk) {
            written += WriteInt(buffer + written, va_arg(args, int), width);
            ++p;
        } else if (*p == L's' && !hasWidth) {
            const wchar_t* text = va_arg(args, const wchar_t*);
            if (text == nullptr) text = L"(null)";
            while (*text != L'\0') buffer[written++] = *text++;
            ++p;
        } else if (*p == L'%' && !hasWidth) {
            buffer[written++] = L'%';
            ++p;
        } else {
            // Unknown: copy the '%' and the width digits; the next character is copied as text.
            while (spec != p) buffer[written++] = *spec++;
        }
    }
    buffer[written] = L'\0';
    return written;
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = wvsprintfW(buffer, format, args);
    va_end(args);
    return written;
}
