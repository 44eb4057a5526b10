/*
 * Renders generated PDFs and images in this process and checks the size, page count and colours of
 * the PNG that comes out. Samples are built with a known layout, drawn by render, decoded again
 * with decode_png and probed at a few points where that layout fixes the colour. Refusals are
 * checked by their exact text, which tells at which stage an input was turned down. The last test
 * calls the check of bytes against type directly, without drawing.
 */
#include "preview/renderer.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/sample_files.h"

namespace kinfolio::testing {
namespace {

using preview::render;

// The colour checks leave wide margins, because JPEG compression and scaling shift values a
// little. Sample pixels are 220 or 20 in red and blue, well inside the bounds of 150 and 90 used
// below.
bool dark(const std::array<int, 3>& rgb) {
    return rgb[0] < 60 && rgb[1] < 60 && rgb[2] < 60;
}
bool white(const std::array<int, 3>& rgb) {
    return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200;
}
// White is not reddish, since its blue is high as well; green is not looked at.
bool reddish(const std::array<int, 3>& rgb) {
    return rgb[0] > 150 && rgb[2] < 90;
}
bool bluish(const std::array<int, 3>& rgb) {
    return rgb[2] > 150 && rgb[0] < 90;
}

// A PNG whose header declares `width` x `height` pixels, followed by the
// start of its pixel data (a few compressed bytes that never finish).
std::string png_header_only(uint32_t width, uint32_t height) {
    // The bitwise CRC-32 that PNG chunks carry. It covers a chunk's type and data but not its
    // length, which is why the strings passed in start with the type.
    auto crc32 = [](const std::string& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (const char c : bytes) {
            // Without the cast, a byte of 0x80 or more could be sign-extended and would flip the
            // upper 24 bits of the sum as well.
            crc ^= static_cast<unsigned char>(c);
            for (int bit = 0; bit < 8; ++bit) {
                // The subtraction gives all ones when the lowest bit is set and 0 otherwise, so
                // the polynomial is applied only for a set bit, without a branch.
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // Most significant byte first, as PNG stores its numbers: 20000 is 0x4E20 and becomes 00 00 4E
    // 20.
    auto big_endian = [](uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    // The data after the type is 4 + 4 + 5 = 13 bytes, the length written in front of it below.
    // The explicit 5 is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    const std::string header =
        "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string pixels = "IDAT" + std::string("\x78\x9c\x62\x60\x18\x05", 6);
    return std::string("\x89PNG\r\n\x1A\n", 8) + big_endian(13) + header + big_endian(crc32(header)) +
           big_endian(6) + pixels + big_endian(crc32(pixels));
}

TEST(PreviewRendererTest, APdfsFirstPageIsDrawnSmallWithItsPageCount) {
    const auto picture = render(sample_pdf(3), "application/pdf", 0);
    ASSERT_TRUE(picture.has_value()) << picture.error().display();
    EXPECT_EQ(picture->page_count, 3);
    // A4 upright: the longer side is the preview's edge, the other in proportion.
    EXPECT_EQ(picture->height, 320);
    // 595 x 842 points scaled to a height of 320: 595 * 320 / 842 = 226.1.
    EXPECT_EQ(picture->width, 226);
    const DecodedPng png = decode_png(picture->png);
    ASSERT_EQ(png.width, picture->width);
    ASSERT_EQ(png.height, picture->height);
    // Half way down is well below the squares along the top, so a quarter across hits the black
    // half and three quarters across hits plain white.
    EXPECT_TRUE(dark(png.at(png.width / 4, png.height / 2)));
    EXPECT_TRUE(white(png.at(png.width * 3 / 4, png.height / 2)));
}

TEST(PreviewRendererTest, EachPageOfAPdfIsDrawnAsItselfAtTheAskedSize) {
    const std::string pdf = sample_pdf(3);
    for (int page = 0; page < 3; ++page) {
        const auto picture = render(pdf, "application/pdf", page, {.longest_edge = 1000});
        ASSERT_TRUE(picture.has_value()) << page << ": " << picture.error().display();
        const DecodedPng png = decode_png(picture->png);
        ASSERT_EQ(png.height, 1000);
        // Page N carries N squares from the right edge, one every tenth of the width.
        for (int square = 0; square < 4; ++square) {
            // The middle of a square, which starts at a tenth step from the right and is a
            // twentieth wide. With a width of 700, square 0 spans 630 to 665 and x is 700 - 0 - 70
            // + 17 = 647. The fourth place tried is still right of the black half and must be
            // white even on the last page.
            const int x = png.width - square * png.width / 10 - png.width / 10 + png.width / 40;
            // Squares are a twentieth of the height, 50 of 1000 rows, so row 25 runs through their
            // middle.
            const auto rgb = png.at(x, png.height / 40);
            EXPECT_EQ(dark(rgb), square <= page) << "page " << page << " square " << square;
        }
    }
}

TEST(PreviewRendererTest, ImagesAreScaledDownNeverUpAndKeepTheirColours) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        int width;
        int height;
    };
    // With the default edge of 320, 2000 x 1000 is halved in proportion to 320 x 160, and 300 x
    // 900 gives 300 * 320 / 900 = 106.7, rounded to 107. 100 x 50 already fits and keeps its size.
    const std::vector<Case> cases = {
        {"large jpeg", sample_jpeg(2000, 1000), "image/jpeg", 320, 160},
        {"tall png", sample_png(300, 900), "image/png", 107, 320},
        {"small png", sample_png(100, 50), "image/png", 100, 50},
    };
    for (const Case& c : cases) {
        const auto picture = render(c.bytes, c.type, 0);
        ASSERT_TRUE(picture.has_value()) << c.name << ": " << picture.error().display();
        EXPECT_EQ(picture->page_count, 1) << c.name;
        const DecodedPng png = decode_png(picture->png);
        EXPECT_EQ(png.width, c.width) << c.name;
        EXPECT_EQ(png.height, c.height) << c.name;
        // A failed decode leaves width 0 and no pixels, and the expectations above do not stop the
        // test, so this has to come before the pixels are read.
        ASSERT_GT(png.width, 0) << c.name;
        EXPECT_TRUE(reddish(png.at(png.width / 8, png.height / 2))) << c.name;
        EXPECT_TRUE(bluish(png.at(png.width * 7 / 8, png.height / 2))) << c.name;
    }
}

// A phone's HEIC photo is drawn through gdk-pixbuf's libheif loader
// (heif-gdk-pixbuf, which scripts/setup installs), and refused like any
// damaged file when cut short.
TEST(PreviewRendererTest, AHeicPhotoIsDrawnWithItsColours) {
    std::ifstream file(std::string(KINFOLIO_PREVIEW_FILES) + "/photo-96x64.heic", std::ios::binary);
    const std::string heic{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that could not be opened reads as an empty string; this tells a missing sample from a
    // loader that fails.
    ASSERT_GT(heic.size(), 100U);
    const auto picture = render(heic, "image/heic", 0);
    ASSERT_TRUE(picture.has_value()) << picture.error().display();
    const DecodedPng png = decode_png(picture->png);
    EXPECT_EQ(png.width, 96);
    EXPECT_EQ(png.height, 64);
    ASSERT_GT(png.width, 0);
    // An eighth and seven eighths of the 96 columns, on the middle row.
    EXPECT_TRUE(reddish(png.at(12, 32)));
    EXPECT_TRUE(bluish(png.at(84, 32)));
    EXPECT_FALSE(render(heic.substr(0, heic.size() / 2), "image/heic", 0).has_value());
}

TEST(PreviewRendererTest, DamagedMismatchedAndOversizedFilesAreRefusedWithoutACrash) {
    const std::string pdf = sample_pdf(2);
    const std::string jpeg = sample_jpeg(400, 300);
    // Every seventh byte from offset 16 on is changed. The start stays intact, so the data still
    // passes as a PDF and it is the reader that must refuse it, not the check of its type.
    std::string scribbled_pdf = pdf;
    for (std::size_t index = 16; index < scribbled_pdf.size(); index += 7) {
        scribbled_pdf[index] = static_cast<char>(scribbled_pdf[index] ^ 0x5A);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        int64_t page;
        const char* why;
    };
    // The reason shows how far each input got. The PNG's pixel data is incomplete too, yet the
    // expected reason is its size, so the declared 20000 x 20000 must be judged before the data is
    // decoded. At 72 points to the inch, 28800 points are 400 inches.
    const std::vector<Case> cases = {
        {"empty", "", "application/pdf", 0, "文件内容与类型不符"},
        {"pdf cut after its header", pdf.substr(0, 100), "application/pdf", 0, "PDF 无法读取"},
        {"pdf scribbled over", scribbled_pdf, "application/pdf", 0, "PDF 无法读取"},
        {"pdf header then garbage", "%PDF-1.7\n" + std::string(5000, '\x07'), "application/pdf", 0,
         "PDF 无法读取"},
        {"a page after the last", pdf, "application/pdf", 2, "没有这一页"},
        {"a page of a picture", jpeg, "image/jpeg", 1, "没有这一页"},
        {"pdf named a jpeg", pdf, "image/jpeg", 0, "文件内容与类型不符"},
        {"jpeg named a pdf", jpeg, "application/pdf", 0, "文件内容与类型不符"},
        {"text named a png", "not a picture at all", "image/png", 0, "文件内容与类型不符"},
        {"jpeg cut short", jpeg.substr(0, 200), "image/jpeg", 0, "图片无法读取"},
        {"png declaring 400 million pixels", png_header_only(20000, 20000), "image/png", 0, "图片过大"},
        {"pdf page of four hundred inches", sample_pdf(1, 28800, 28800), "application/pdf", 0,
         "PDF 页面尺寸异常"},
    };
    for (const Case& c : cases) {
        const auto picture = render(c.bytes, c.type, c.page);
        ASSERT_FALSE(picture.has_value()) << c.name;
        EXPECT_EQ(picture.error().display(), std::string("数据格式有误: 无法预览此文件（") + c.why + "）")
            << c.name;
    }
}

TEST(PreviewRendererTest, TheTypeIsToldByTheBytesNotTheName) {
    struct Case {
        std::string bytes;
        const char* type;
        bool matches;
    };
    // Samples with zero bytes need their length given. Their literals are split because a hex
    // escape takes in every hex digit that follows, and the f of "ftyp" is one. The "mp42" sample
    // differs from the HEIC one only in its brand, and the GIF is refused although its bytes fit
    // its type.
    const std::vector<Case> cases = {
        {"%PDF-1.4 ...", "application/pdf", true},
        {"%PDF-1.4 ...", "image/png", false},
        {std::string("\xFF\xD8\xFF\xE0", 4), "image/jpeg", true},
        {std::string("\x89PNG\r\n\x1A\n", 8), "image/png", true},
        {std::string("\0\0\0\x18"
                     "ftypheic",
                     12),
         "image/heic", true},
        {std::string("\0\0\0\x18"
                     "ftypmif1",
                     12),
         "image/heif", true},
        {std::string("\0\0\0\x18"
                     "ftypmp42",
                     12),
         "image/heic", false},
        {"GIF89a", "image/gif", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preview::bytes_match_type(c.bytes, c.type), c.matches) << c.type << " " << c.bytes.size();
    }
}

}  // namespace
}  // namespace kinfolio::testing
