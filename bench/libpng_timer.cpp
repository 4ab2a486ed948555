#include <png.h>

#include <cstdint>

#include "call_timer.h"

TimeAccount libpngTime;

namespace {

// The calling thread's processor time when it created its current libpng
// write structure: an encoding runs on one thread from start to end.
thread_local int64_t encodingStart = 0;

}  // namespace

// The real entry points, as the linker renames them, and their timed
// replacements: the first and the last call of every encoding.
extern "C" {

decltype(png_create_write_struct) __real_png_create_write_struct;
decltype(png_destroy_write_struct) __real_png_destroy_write_struct;

png_structp __wrap_png_create_write_struct(png_const_charp version, png_voidp errorData, png_error_ptr onError,
                                           png_error_ptr onWarning) {
    encodingStart = ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    return __real_png_create_write_struct(version, errorData, onError, onWarning);
}

void __wrap_png_destroy_write_struct(png_structpp png, png_infopp info) {
    __real_png_destroy_write_struct(png, info);
    libpngTime.Add(ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID) - encodingStart);
}

}  // extern "C"
