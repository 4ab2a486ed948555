#pragma once

namespace common {

// For a program that converts, before it starts any thread: every thread
// then allocates from one heap. glibc gives each thread that meets a busy
// heap a heap of its own, and each keeps its own freed memory; with eight
// threads or more that lifts a conversion's peak memory by about a tenth,
// past its budget of 3 x the image size and both outputs, while sharing
// one heap costs no time that can be measured. Where the C library has no
// such heaps per thread, there is nothing to do.
void UseOneHeapForEveryThread();

}  // namespace common
