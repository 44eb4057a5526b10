/*
 * Builds PDFs, JPEGs and PNGs in memory with a fixed layout, and decodes PNGs back to plain RGB so
 * that single pixels can be checked. PDFs go through a cairo stream whose callback collects the
 * output in a string; both image formats share one painter and differ only in the encoder's name.
 * Decoding flattens transparency and removes the alpha channel, so reading a pixel can count on
 * three bytes each.
 */
#include "preview/sample_files.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kinfolio::testing {

namespace {

// cairo hands over the document in pieces, so each is added to the end. The string behind
// `closure` must outlive the surface.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string sample_image(int width, int height, const char* type) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // Rows may be padded, so a row starts at y * stride and not at y * width * 3.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            guchar* pixel = pixels + y * stride + x * 3;
            // Integer division gives an odd width's middle column to the right: with width 5,
            // columns 0 and 1 are red and 2 to 4 blue.
            const bool left = x < width / 2;
            pixel[0] = left ? 220 : 20;
            pixel[1] = 20;
            pixel[2] = left ? 20 : 220;
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    // The last nullptr ends the variable list of encoder options and the one before it declines
    // error details.
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    // Copied by size, since encoded data may contain zero bytes, and before the buffer, which the
    // caller owns, is freed.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

}  // namespace

std::string sample_pdf(int pages, double width, double height) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, width, height);
    cairo_t* context = cairo_create(surface);
    for (int page = 1; page <= pages; ++page) {
        cairo_set_source_rgb(context, 0, 0, 0);
        cairo_rectangle(context, 0, 0, width / 2, height);
        cairo_fill(context);
        for (int square = 0; square < page; ++square) {
            // Steps of a tenth from the right edge, each square half a step wide. At width 595 the
            // first starts at 535.5. Five fit beside the black half; a sixth would vanish into it.
            cairo_rectangle(context, width - (square + 1) * width / 10, 0, width / 20, height / 20);
            cairo_fill(context);
        }
        cairo_show_page(context);
    }
    cairo_destroy(context);
    // Finishing writes the rest of the document through append, so it has to happen before `bytes`
    // is returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string sample_jpeg(int width, int height) {
    return sample_image(width, height, "jpeg");
}

std::string sample_png(int width, int height) {
    return sample_image(width, height, "png");
}

// Does no bounds check: x and y must lie inside a picture that was decoded. The unsigned cast
// keeps 220 from turning into -36 where char is signed.
std::array<int, 3> DecodedPng::at(int x, int y) const {
    const auto* pixel = reinterpret_cast<const unsigned char*>(pixels.data()) + y * rowstride + x * 3;
    return {pixel[0], pixel[1], pixel[2]};
}

DecodedPng decode_png(std::string_view png) {
    DecodedPng decoded;
    if (!png.starts_with("\x89PNG")) {
        return decoded;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                              nullptr) != FALSE;
    // Closing ends the decoding and can report data that broke off, so a picture counts only when
    // both the write and the close succeed.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
    // The pixbuf is borrowed from the loader, so it is not released here and the loader must
    // outlive its use.
    GdkPixbuf* pixbuf = read && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) {
        // Flattened onto white, as the page shows it.
        GdkPixbuf* flat = gdk_pixbuf_composite_color_simple(pixbuf, gdk_pixbuf_get_width(pixbuf),
                                                            gdk_pixbuf_get_height(pixbuf), GDK_INTERP_NEAREST,
                                                            255, 8, 0xFFFFFF, 0xFFFFFF);
        // Without alpha, rgb takes over flat's reference; otherwise flat is released after the
        // copy. Either way one reference is left to drop at the end.
        GdkPixbuf* rgb = gdk_pixbuf_get_has_alpha(flat) ? nullptr : flat;
        if (rgb == nullptr) {
            // Drop the alpha channel.
            rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, gdk_pixbuf_get_width(flat),
                                 gdk_pixbuf_get_height(flat));
            gdk_pixbuf_copy_area(flat, 0, 0, gdk_pixbuf_get_width(flat), gdk_pixbuf_get_height(flat), rgb, 0,
                                 0);
            g_object_unref(flat);
        }
        decoded.width = gdk_pixbuf_get_width(rgb);
        decoded.height = gdk_pixbuf_get_height(rgb);
        decoded.rowstride = gdk_pixbuf_get_rowstride(rgb);
        // The last row may lack its padding, so only its pixels are counted. Width 5, stride 16
        // and height 3 give 16 * 2 + 15 = 47 bytes.
        decoded.pixels.assign(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(rgb)),
                              static_cast<std::size_t>(decoded.rowstride) * (decoded.height - 1) +
                                  static_cast<std::size_t>(decoded.width) * 3);
        g_object_unref(rgb);
    }
    g_object_unref(loader);
    return decoded;
}

}  // namespace kinfolio::testing
