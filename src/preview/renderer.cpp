/*
 * Turns a file's bytes into a PNG preview bounded by the limits, once its first bytes agree with
 * the declared type. render is the way in: it sends a PDF to render_pdf, which draws one page
 * through poppler onto a cairo surface, and an image to render_image, which decodes it through a
 * GdkPixbufLoader. Refusals all come from refused, so a caller sees one error kind and one wording
 * with the reason in brackets. Library objects sit in unique_ptrs with the small deleters below,
 * so an early return releases whatever was made so far.
 */
#include "preview/renderer.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kinfolio::preview {

namespace {

constexpr const char* kNoPreview = "无法预览此文件";

std::unexpected<AppError> refused(std::string_view why) {
    return fail(AppError::invalid_data(std::string(kNoPreview) + "（" + std::string(why) + "）"));
}

// gpointer is void*, so this one deleter serves every GObject type. unique_ptr does not call it
// for null, so a library call that returned null can be wrapped first and tested afterwards.
struct GObjectDrop {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDrop>;

struct SurfaceDrop {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDrop {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct BytesDrop {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Clears a GError when it goes out of scope.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() { g_clear_error(&error); }
    ErrorSlot() = default;
    // Two copies would free the same GError, so a slot stays where it was declared.
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
};

// substr cuts the count to what is there, so input shorter than the prefix compares unequal
// instead of being read past its end.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Cairo hands over the PNG in several chunks, in order; closure is the string that collects them.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

Result<Picture> render_pdf(std::string_view bytes, int64_t page_index, const Limits& limits) {
    // The GBytes borrows the caller's memory without copying it, so `bytes` must stay alive until
    // the document is gone. Declared first, it is also dropped after the document and page.
    std::unique_ptr<GBytes, BytesDrop> data(g_bytes_new_static(bytes.data(), bytes.size()));
    ErrorSlot error;
    GObjectPtr<PopplerDocument> document(poppler_document_new_from_bytes(data.get(), nullptr, &error.error));
    if (!document) {
        return refused("PDF 无法读取");
    }
    const int pages = poppler_document_get_n_pages(document.get());
    if (pages <= 0) {
        return refused("PDF 没有页面");
    }
    // Tested while page_index still has 64 bits; after this it is below an int, so the cast to int
    // cannot change its value.
    if (page_index < 0 || page_index >= pages) {
        return refused("没有这一页");
    }
    GObjectPtr<PopplerPage> page(poppler_document_get_page(document.get(), static_cast<int>(page_index)));
    if (!page) {
        return refused("PDF 页面无法读取");
    }
    double width_points = 0;
    double height_points = 0;
    poppler_page_get_size(page.get(), &width_points, &height_points);
    // NaN compares false with everything and would slip through the range tests, hence isfinite
    // first. The lower bound of one point also keeps the division for the scale well away from
    // zero.
    if (!std::isfinite(width_points) || !std::isfinite(height_points) || width_points < 1 ||
        height_points < 1 || width_points > limits.max_page_points ||
        height_points > limits.max_page_points) {
        return refused("PDF 页面尺寸异常");
    }
    // With a longest edge of 320, a 595 x 842 point page gets scale 0.38 and becomes 226 x 320
    // pixels. A 50 x 40 point page would need 6.4, is held at 4 and becomes 200 x 160.
    const double scale = std::min(4.0, limits.longest_edge / std::max(width_points, height_points));
    // A very narrow page can round to 0 pixels, which leaves nothing to draw on: 10 points wide by
    // 14400 high at 320 gives 0.22, raised to 1.
    const int width = std::max(1, static_cast<int>(std::lround(width_points * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(height_points * scale)));
    std::unique_ptr<cairo_surface_t, SurfaceDrop> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo reports a failed creation through the surface's status, not through a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return refused("内存不足");
    }
    {
        std::unique_ptr<cairo_t, ContextDrop> context(cairo_create(surface.get()));
        // A new ARGB32 surface is transparent, so without this fill the parts the page leaves bare
        // would be see-through in the PNG.
        cairo_set_source_rgb(context.get(), 1, 1, 1);  // paper is white
        cairo_paint(context.get());
        // From here on drawing is in points, the unit poppler renders in, and cairo maps them to
        // pixels.
        cairo_scale(context.get(), scale, scale);
        poppler_page_render(page.get(), context.get());
    }
    cairo_surface_flush(surface.get());
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.page_count = pages;
    if (cairo_surface_write_to_png_stream(surface.get(), append_png, &picture.png) != CAIRO_STATUS_SUCCESS) {
        return refused("无法生成图片");
    }
    return picture;
}

// What the loader learnt from the image's header.
struct LoadState {
    const Limits* limits = nullptr;
    // The signal handler returns nothing, so this flag is how it tells render_image to refuse the
    // file.
    bool too_large = false;
};

// Runs inside gdk_pixbuf_loader_write, as soon as the decoder knows the size. The product is taken
// in 64 bits because 65536 x 65536 does not fit an int.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer user_data) {
    auto* state = static_cast<LoadState*>(user_data);
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(height) > state->limits->max_source_pixels) {
        state->too_large = true;
        return;
    }
    const int longest = std::max(width, height);
    // For example 4000 x 3000 with a longest edge of 320 gives scale 0.08 and asks for 320 x 240.
    // Smaller images keep their size.
    if (longest > state->limits->longest_edge) {
        // Decoders that can scale while decoding (JPEG) then do.
        const double scale = static_cast<double>(state->limits->longest_edge) / longest;
        gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                                   std::max(1, static_cast<int>(std::lround(height * scale))));
    }
}

Result<Picture> render_image(std::string_view bytes, const Limits& limits) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    LoadState state{.limits = &limits};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &state);
    // Fed in pieces, so that a header declaring too many pixels stops the
    // decoding before its pixels are allocated.
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    bool written = true;
    // The last piece may be shorter, as substr stops at the end. A failed write or the size flag
    // ends the feeding.
    for (std::size_t offset = 0; offset < bytes.size() && written && !state.too_large; offset += kPiece) {
        const std::string_view piece = bytes.substr(offset, kPiece);
        ErrorSlot error;
        written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(piece.data()),
                                          piece.size(), &error.error) != FALSE;
    }
    ErrorSlot close_error;
    // A loader has to be closed before it is released, even after a failed write. Closing also
    // brings out errors that show only at the end of the data, such as a file cut short.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &close_error.error) != FALSE;
    // Asked before the other failures: stopping early can make the close fail too, and the reason
    // given should be the size.
    if (state.too_large) {
        return refused("图片过大");
    }
    if (!written || !closed) {
        return refused("图片无法读取");
    }
    GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (loaded == nullptr) {
        return refused("图片无法读取");
    }
    // Photos from phones say how they were held.
    GObjectPtr<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(loaded));
    if (!upright) {
        return refused("图片无法读取");
    }
    // Read after the orientation is applied, since a quarter turn swaps width and height.
    int width = gdk_pixbuf_get_width(upright.get());
    int height = gdk_pixbuf_get_height(upright.get());
    const int longest = std::max(width, height);
    if (longest > limits.longest_edge) {
        const double scale = static_cast<double>(limits.longest_edge) / longest;
        width = std::max(1, static_cast<int>(std::lround(width * scale)));
        height = std::max(1, static_cast<int>(std::lround(height * scale)));
        // The scaled copy is made before reset releases the old pixbuf, so the argument is still
        // valid while it is read.
        upright.reset(gdk_pixbuf_scale_simple(upright.get(), width, height, GDK_INTERP_BILINEAR));
        if (!upright) {
            return refused("内存不足");
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    ErrorSlot save_error;
    if (gdk_pixbuf_save_to_buffer(upright.get(), &buffer, &size, "png", &save_error.error, nullptr) ==
        FALSE) {
        return refused("无法生成图片");
    }
    // PNG data contains zero bytes, so the length is passed explicitly. The string takes its own
    // copy, after which the GLib buffer can be freed.
    Picture picture{.png = std::string(buffer, size), .width = width, .height = height, .page_count = 1};
    g_free(buffer);
    return picture;
}

}  // namespace

Content content_of(std::string_view bytes) {
    if (starts_with(bytes, "%PDF-")) {
        return Content::Pdf;
    }
    if (starts_with(bytes, "\xFF\xD8\xFF")) {
        return Content::Jpeg;
    }
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n")) {
        return Content::Png;
    }
    // The box length fills bytes 0 to 3, "ftyp" bytes 4 to 7 and the main brand bytes 8 to 11,
    // hence at least 12 bytes. Only that main brand is looked at, not the compatible ones listed
    // after it.
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") {
        const std::string_view brand = bytes.substr(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "heim" ||
            brand == "heis") {
            return Content::Heic;
        }
    }
    return Content::Unknown;
}

// The declared type must be spelled exactly as here: "image/jpg" does not match JPEG bytes.
// Unknown content matches no type at all.
bool bytes_match_type(std::string_view bytes, std::string_view mime_type) {
    switch (content_of(bytes)) {
        case Content::Pdf:
            return mime_type == "application/pdf";
        case Content::Jpeg:
            return mime_type == "image/jpeg";
        case Content::Png:
            return mime_type == "image/png";
        case Content::Heic:
            return mime_type == "image/heic" || mime_type == "image/heif";
        case Content::Unknown:
            return false;
    }
    return false;
}

Result<Picture> render(std::string_view bytes, std::string_view mime_type, int64_t page,
                       const Limits& limits) {
    if (!bytes_match_type(bytes, mime_type)) {
        return refused("文件内容与类型不符");
    }
    if (content_of(bytes) == Content::Pdf) {
        return render_pdf(bytes, page, limits);
    }
    if (page != 0) {
        return refused("没有这一页");
    }
    return render_image(bytes, limits);
}

}  // namespace kinfolio::preview
