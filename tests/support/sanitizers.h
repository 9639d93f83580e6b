// Whether this test program runs under AddressSanitizer, whose allocator aborts where a plain
// build's throws std::bad_alloc, and whose shadow memory makes peak-memory bounds meaningless.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VEERBIRD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEERBIRD_ASAN 1
#endif
#endif
