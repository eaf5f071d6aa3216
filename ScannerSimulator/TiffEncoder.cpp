/*
 * Encodes a raster as a TIFF held wholly in memory, by giving libtiff callbacks that work on a
 * growing byte buffer instead of a file. EncodeTiff sets the tags and hands over the rows, and
 * libtiff reads, writes and seeks through the callbacks. They share one MemoryFile, passed as the
 * handle, which lives on EncodeTiff's stack and has to outlast the TIFF object.
 */
#include "ScannerSimulator/ImageEncoders.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace HVX::ScannerSimulator {
namespace {

// position may lie past the end of data: a read there gives 0 bytes, and a write grows the buffer
// to reach it.
struct MemoryFile {
    Bytes data;
    toff_t position = 0;
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = FileOf(handle);
    if (size <= 0 || file.position >= file.data.size()) return 0;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(size), file.data.size() - file.position);
    std::memcpy(buffer, file.data.data() + file.position, n);
    file.position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = FileOf(handle);
    if (size <= 0) return 0;
    const auto n = static_cast<std::size_t>(size);
    // Grows only when the write ends past the data, so a write at an earlier offset keeps what
    // follows it. With 10 bytes held, position 12 and n 4, the buffer becomes 16 bytes.
    if (file.position + n > file.data.size()) file.data.resize(file.position + n);
    std::memcpy(file.data.data() + file.position, buffer, n);
    file.position += n;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile& file = FileOf(handle);
    const toff_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.data.size()
                                                                                : 0;
    file.position = base + offset;
    return file.position;
}

// Releases nothing: EncodeTiff still needs the buffer after TIFFClose.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return FileOf(handle).data.size(); }
// 0 tells libtiff there is no mapping, so it uses the read callback.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

} // namespace

Bytes EncodeTiff(const Raster& picture, bool bigEndian, bool bitonal)
{
    MemoryFile file;
    TIFF* tiff = TIFFClientOpen("image", bigEndian ? "wb" : "wl", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr) return {};

    const auto width = static_cast<std::uint32_t>(picture.Width());
    const auto height = static_cast<std::uint32_t>(picture.Height());
    const bool gray = picture.Channels() == 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 100.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 100.0f);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    bool ok = true;
    if (bitonal) {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        const Raster levels = picture.ToBitonal();
        std::vector<std::uint8_t> row((width + 7) / 8);
        for (std::uint32_t y = 0; ok && y < height; ++y) {
            // Bits are only ORed in below, so without this the black pixels of the previous row
            // would stay.
            std::fill(row.begin(), row.end(), 0);
            const std::uint8_t* src = levels.Row(static_cast<int>(y));
            // Under MINISWHITE a set bit is black, so level 0 sets one, leftmost pixel in the
            // highest bit: x = 10 sets 0x20 in row[1].
            for (std::uint32_t x = 0; x < width; ++x)
                if (src[x] == 0) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        for (std::uint32_t y = 0; ok && y < height; ++y)
            ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(picture.Row(static_cast<int>(y))), y, 0) == 1;
    }
    // Closing writes out the pending strip and directory, so it comes before the buffer is moved
    // out; it also frees the handle after a failed row.
    TIFFClose(tiff);
    return ok ? std::move(file.data) : Bytes{};
}

} // namespace HVX::ScannerSimulator
