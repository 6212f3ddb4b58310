#pragma once

// ZEPHRA_THREAD_SANITIZER is 1 in a build under ThreadSanitizer (gcc or clang) and 0 otherwise;
// test it with #if.

#if defined(__SANITIZE_THREAD__)
#define ZEPHRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEPHRA_THREAD_SANITIZER 1
#endif
#endif

#ifndef ZEPHRA_THREAD_SANITIZER
#define ZEPHRA_THREAD_SANITIZER 0
#endif
