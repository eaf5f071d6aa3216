#include "ScannerSimulator/ImageEncoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace HVX::ScannerSimulator {
namespace {

struct ErrorManager {
    // Must stay the first member: OnJpegError casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The library's default handler ends the process; return to the encoder instead.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

} // namespace

Bytes EncodeJpeg(const Raster& picture, int quality)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Bytes result;

    if (setjmp(errors.jump) == 0) {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(picture.Width());
        info.image_height = static_cast<JDIMENSION>(picture.Height());
        info.input_components = picture.Channels();
        info.in_color_space = picture.Channels() == 1 ? JCS_GRAYSCALE : JCS_RGB;
        // Reads the input colour space, so that is set before it, and resets the density, so that
        // is set after it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        info.density_unit = 1;
        info.X_density = info.Y_density = 100;
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The cast is needed because the library's row type is not const; it only reads the
            // row.
            JSAMPROW row = const_cast<JSAMPROW>(picture.Row(static_cast<int>(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // Buffer and size are final only once jpeg_finish_compress has returned.
        result.assign(buffer, buffer + size);
    }
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

} // namespace HVX::ScannerSimulator
