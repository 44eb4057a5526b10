#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kinfolio::testing {

// Files made by the same libraries a phone's camera app or a hospital's PDF
// writer would use (cairo's PDF writer, libjpeg and libpng through
// gdk-pixbuf), so the renderer is tried on real files.

// A PDF of `pages` pages of `width` x `height` points; every page is white
// with a black rectangle over its left half, and page N (from 1) has N
// black squares along its top right edge, so a drawing tells its page.
std::string sample_pdf(int pages, double width = 595, double height = 842);

// A JPEG (or PNG) of `width` x `height` pixels: red on the left half, blue on the right.
std::string sample_jpeg(int width, int height);
std::string sample_png(int width, int height);

// A decoded PNG: its size and a pixel's red, green and blue.
struct DecodedPng {
    int width = 0;
    int height = 0;
    std::string pixels;  // RGB, row after row
    int rowstride = 0;

    std::array<int, 3> at(int x, int y) const;
};
// Decodes `png` (which must be a PNG); width 0 when it cannot.
DecodedPng decode_png(std::string_view png);

}  // namespace kinfolio::testing
