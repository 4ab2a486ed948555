#pragma once

namespace common {

// For a program that converts, before it starts any thread.
//
// Every thread allocates from one heap. glibc gives each thread that meets a
// busy heap a heap of its own, and each keeps its own freed memory; with
// eight threads or more that lifts a conversion's peak memory by about a
// tenth, past its budget of 3 x the image size and both outputs, while
// sharing one heap costs no time that can be measured.
//
// Memory given back to the heap stays with the process for the next
// allocation. Every image's encoder takes about 300 KB (zlib's window and
// tables) and gives it back; returned to the system each time, those pages
// came back zeroed by the kernel at the next image, about 15 MB of clearing
// over a conversion.
//
// Where the C library has no such heaps per thread, there is nothing to do.
void TuneTheHeap();

}  // namespace common
