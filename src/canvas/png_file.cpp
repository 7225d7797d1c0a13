/*
 * Encodes a SoftwareCanvas as an 8-bit RGB PNG through libpng's simplified png_image API, either
 * to a file or into memory. Both paths unpack the canvas colours into packed R, G, B bytes and
 * build a png_image header from the canvas size. They then pass both to libpng with a row stride
 * of three bytes per pixel. The image's libpng state is freed afterwards, whether or not the write
 * succeeded.
 */
#include "canvas/png_file.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace corvane {
namespace {

// COLORREF pixels to R, G, B bytes, whatever the machine's byte order.
std::vector<std::uint8_t> RgbBytes(const SoftwareCanvas& canvas) {
    std::vector<std::uint8_t> rgb;
    // Three bytes per pixel with rows packed without padding, which matches the Width() * 3 stride
    // the writers pass: a 2x2 canvas gives 12 bytes.
    rgb.reserve(canvas.Pixels().size() * 3);
    for (Colour c : canvas.Pixels()) {
        rgb.push_back(RedOf(c));
        rgb.push_back(GreenOf(c));
        rgb.push_back(BlueOf(c));
    }
    return rgb;
}

png_image ImageOf(const SoftwareCanvas& canvas) {
    // Zeroed first, as libpng's simplified API expects; only version, size and format are then
    // set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.Width());
    image.height = static_cast<png_uint_32>(canvas.Height());
    image.format = PNG_FORMAT_RGB;
    return image;
}

} // namespace

bool WritePng(const SoftwareCanvas& canvas, const std::string& path) {
    const std::vector<std::uint8_t> rgb = RgbBytes(canvas);
    png_image image = ImageOf(canvas);
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                                 canvas.Width() * 3, nullptr) != 0;
    png_image_free(&image);
    return written;
}

std::string EncodePng(const SoftwareCanvas& canvas) {
    const std::vector<std::uint8_t> rgb = RgbBytes(canvas);
    png_image image = ImageOf(canvas);
    // The first call only measures.
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and stores the needed byte count in size. A failure
    // here ends the encoding with an empty string.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), canvas.Width() * 3,
                                  nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    std::string bytes(size, '\0');
    const bool encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(),
                                                   canvas.Width() * 3, nullptr) != 0;
    png_image_free(&image);
    if (!encoded)
        return {};
    // The second call sets size to the bytes actually written, so the string is cut to exactly the
    // encoded file.
    bytes.resize(size);
    return bytes;
}

} // namespace corvane
