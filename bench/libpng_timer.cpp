#include <png.h>

#include "call_timer.h"

TimeAccount libpngTime;

// The real entry points, as the linker renames them, and their timed
// replacements. The list is the encoder's whole call sequence.
extern "C" {

decltype(png_create_write_struct) __real_png_create_write_struct;
decltype(png_create_info_struct) __real_png_create_info_struct;
decltype(png_set_longjmp_fn) __real_png_set_longjmp_fn;
decltype(png_set_write_fn) __real_png_set_write_fn;
decltype(png_set_IHDR) __real_png_set_IHDR;
decltype(png_set_PLTE) __real_png_set_PLTE;
decltype(png_set_tRNS) __real_png_set_tRNS;
decltype(png_write_info) __real_png_write_info;
decltype(png_write_chunk) __real_png_write_chunk;
decltype(png_set_packing) __real_png_set_packing;
decltype(png_set_packswap) __real_png_set_packswap;
decltype(png_write_rows) __real_png_write_rows;
decltype(png_write_end) __real_png_write_end;
decltype(png_destroy_write_struct) __real_png_destroy_write_struct;

png_structp __wrap_png_create_write_struct(png_const_charp version, png_voidp errorData, png_error_ptr onError,
                                           png_error_ptr onWarning) {
    return libpngTime.TimedCall(__real_png_create_write_struct, version, errorData, onError, onWarning);
}

png_infop __wrap_png_create_info_struct(png_const_structrp png) {
    return libpngTime.TimedCall(__real_png_create_info_struct, png);
}

jmp_buf* __wrap_png_set_longjmp_fn(png_structrp png, png_longjmp_ptr longjmpFunction, size_t size) {
    return libpngTime.TimedCall(__real_png_set_longjmp_fn, png, longjmpFunction, size);
}

void __wrap_png_set_write_fn(png_structrp png, png_voidp io, png_rw_ptr write, png_flush_ptr flush) {
    libpngTime.TimedCall(__real_png_set_write_fn, png, io, write, flush);
}

void __wrap_png_set_IHDR(png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height, int bitDepth,
                         int colourType, int interlace, int compression, int filter) {
    libpngTime.TimedCall(__real_png_set_IHDR, png, info, width, height, bitDepth, colourType, interlace, compression, filter);
}

void __wrap_png_set_PLTE(png_structrp png, png_inforp info, png_const_colorp palette, int count) {
    libpngTime.TimedCall(__real_png_set_PLTE, png, info, palette, count);
}

void __wrap_png_set_tRNS(png_structrp png, png_inforp info, png_const_bytep alpha, int count,
                         png_const_color_16p colour) {
    libpngTime.TimedCall(__real_png_set_tRNS, png, info, alpha, count, colour);
}

void __wrap_png_write_info(png_structrp png, png_const_inforp info) {
    libpngTime.TimedCall(__real_png_write_info, png, info);
}

void __wrap_png_write_chunk(png_structrp png, png_const_bytep name, png_const_bytep data, size_t length) {
    libpngTime.TimedCall(__real_png_write_chunk, png, name, data, length);
}

void __wrap_png_set_packing(png_structrp png) {
    libpngTime.TimedCall(__real_png_set_packing, png);
}

void __wrap_png_set_packswap(png_structrp png) {
    libpngTime.TimedCall(__real_png_set_packswap, png);
}

void __wrap_png_write_rows(png_structrp png, png_bytepp rows, png_uint_32 count) {
    libpngTime.TimedCall(__real_png_write_rows, png, rows, count);
}

void __wrap_png_write_end(png_structrp png, png_inforp info) {
    libpngTime.TimedCall(__real_png_write_end, png, info);
}

void __wrap_png_destroy_write_struct(png_structpp png, png_infopp info) {
    libpngTime.TimedCall(__real_png_destroy_write_struct, png, info);
}

}  // extern "C"
