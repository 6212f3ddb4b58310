#pragma once

// The hand-over of an object from one thread to another through a queue that ThreadSanitizer
// cannot see into (Qt's event queue: Qt is not built with the sanitizer). HandOver before the
// object is posted, TakeOver where it is received, make the hand-over an ordering the sanitizer
// knows, so that it reports the races around it and not the hand-over itself. No-ops in builds
// without the sanitizer.

#include "thread/Sanitizer.h"

#if ZEPHRA_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* pAddress);
extern "C" void __tsan_release(void* pAddress);
#endif

namespace zephra::platform
{

inline void HandOver([[maybe_unused]] void* pObject)
{
#if ZEPHRA_THREAD_SANITIZER
    __tsan_release(pObject);
#endif
}

inline void TakeOver([[maybe_unused]] void* pObject)
{
#if ZEPHRA_THREAD_SANITIZER
    __tsan_acquire(pObject);
#endif
}

} // namespace zephra::platform
