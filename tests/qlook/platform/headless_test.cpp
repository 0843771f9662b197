// The headless display: scripted keys, snapshots as text dumps and PNGs, and
// the program-level functions running on it.
#include "qlook/platform/backends/headless.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "qlook/platform/image.h"
#include "qlook/platform/pc.h"
#include "qlook/platform/snapshot.h"
#include "tests/support/test_dir.h"

using namespace qlook;

namespace {

// A script that does not parse fails the test with the parser's message, yet an empty list is
// returned so that the empty optional is never dereferenced.
std::vector<ScriptItem> script(const char* text) {
    std::string error;
    auto items = parse_key_script(text, error);
    EXPECT_TRUE(items) << error;
    return items ? *items : std::vector<ScriptItem>{};
}

// Raised by note_end; the test clears it before installing the callback, so an earlier run cannot
// count as this one's end.
bool g_ended = false;
void note_end() {
    g_ended = true;
}

// Reads a palette PNG back: palette indices, width and height.
bool read_png(const std::string& path, Image& img, std::vector<Rgb>& palette) {
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    // The format must be set before the size macros below, which compute from it. With a colour
    // map each pixel is one index byte, and the map holds three bytes per entry.
    p.format = PNG_FORMAT_RGB_COLORMAP;
    img.width = static_cast<int>(p.width);
    img.height = static_cast<int>(p.height);
    img.index.resize(PNG_IMAGE_SIZE(p));
    std::vector<uint8_t> cmap(PNG_IMAGE_COLORMAP_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, img.index.data(), 0, cmap.data())) return false;
    palette.clear();
    for (size_t i = 0; i + 2 < cmap.size(); i += 3)
        palette.push_back({cmap[i], cmap[i + 1], cmap[i + 2]});
    return true;
}

}  // namespace

TEST(Headless, SnapshotOfATextScreen) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    // The snap item lies between two keys and is carried out when the second one is asked for; the
    // count is added to the prefix, giving shot-01.
    HeadlessBackend backend(script("x snap Enter"), "shot");
    pc.set_backend(&backend);
    pc.set_cursor(1, 2);
    pc.write("MAIN MENU");
    pc.set_cursor(3, 0);
    // Codes 0xC4 and 0xE0 are code page 437 characters, which the dump writes as UTF-8. Five and
    // one of them move the cursor to column 6; the bell after them is counted but does not move
    // it.
    for (int i = 0; i < 5; ++i) pc.put_char(0xC4);
    pc.put_char(0xE0);
    pc.write("\a");
    EXPECT_EQ(pc.get_key(), 'x');
    EXPECT_EQ(pc.get_key(), 0x0D);  // the snapshot is taken before this key
    EXPECT_EQ(backend.snapshots_taken(), 1);
    std::string want = "mode 0x02 text 80x25 cursor 3,6 on\nbells 1\n\n  MAIN MENU\n\n─────α\n";
    // Rows 0 to 3 are already in the text, so 21 empty lines complete the 25 rows; trailing blanks
    // are not dumped.
    for (int r = 4; r < 25; ++r) want += "\n";
    EXPECT_EQ(read_file("shot-01.txt"), want);
}

TEST(Headless, SnapshotOfAGraphicsScreen) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    pc.set_colour_enabled(1);
    // Both ends are drawn: x from 2 to 5 gives four pixels, and colour 12 appears in the dump as
    // the hex digit c.
    pc.hline(2, 0, 5, 12);
    pc.put_pixel(639, 349, 1);
    pc.set_cursor(24, 78);  // the last column would wrap and scroll
    pc.put_char('#');
    ASSERT_TRUE(write_snapshot(pc, "g"));
    const std::string dump = read_file("g.txt");
    const std::string head = "mode 0x10 graphics 640x350\nbells 0\ntext:\n";
    ASSERT_EQ(dump.substr(0, head.size()), head);
    // 25 text rows, "pixels:", 350 pixel rows.
    size_t at = head.size();
    for (int r = 0; r < 25; ++r) at = dump.find('\n', at) + 1;
    EXPECT_EQ(dump.substr(at - 2, 2), "#\n");
    ASSERT_EQ(dump.substr(at, 8), "pixels:\n");
    at += 8;
    EXPECT_EQ(dump.substr(at, 641), "..cccc" + std::string(634, '.') + "\n");
    EXPECT_EQ(dump.substr(dump.size() - 3), ".1\n");

    Image img;
    std::vector<Rgb> pal;
    ASSERT_TRUE(read_png("g.png", img, pal));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 350);
    // The colour is looked up through the pixel's own index, so the test does not depend on the
    // order of the palette in the PNG.
    const Rgb light_red = pal.at(img.at(3, 0));
    EXPECT_EQ(light_red.r, 0xFF);
    EXPECT_EQ(light_red.g, 0x55);
    EXPECT_EQ(light_red.b, 0x55);
    const Rgb black = pal.at(img.at(1, 0));
    EXPECT_EQ(black.r + black.g + black.b, 0);
}

// Drawing since the last check marks the program as busy, and a plain key is then held back, while
// one written with "!" is delivered. A key that key_waiting returns is used up, which is why
// get_key goes on to c.
TEST(Headless, KeyChecksFindNoKeyWhileTheProgramDraws) {
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    HeadlessBackend backend(script("a !b c"), "");
    pc.set_backend(&backend);
    pc.put_pixel(0, 0, 1);
    EXPECT_EQ(pc.key_waiting(), 0);
    pc.put_pixel(1, 0, 1);
    EXPECT_EQ(pc.key_waiting(), 0);
    EXPECT_EQ(pc.key_waiting(), 'a');  // nothing drawn since the last check
    pc.put_pixel(2, 0, 1);
    EXPECT_EQ(pc.key_waiting(), 'b');  // pressed while busy
    EXPECT_EQ(pc.get_key(), 'c');
}

TEST(Headless, TheEndOfTheScriptEndsTheProgram) {
    VirtualPc pc(kEgaVariant);
    HeadlessBackend backend(script("z"), "");
    pc.set_backend(&backend);
    g_ended = false;
    pc.set_end_of_input(note_end);
    EXPECT_EQ(pc.get_key(), 'z');
    EXPECT_FALSE(g_ended);
    // Asking beyond the last key calls the callback and still returns a key, Esc; taking z, the
    // last one, does not end the input.
    EXPECT_EQ(pc.get_key(), 0x1B);
    EXPECT_TRUE(g_ended);
}

TEST(Headless, DisplaySetupQuestions) {
    struct Case {
        const char* keys;
        int colour, printer;
    };
    // Odd answers count as 1 and even ones as 0: 3 and -3 give 1, 4 gives 0, and x, which is no
    // number, gives 0. In the second case Bksp turns 12 into 1.
    for (const Case c : {Case{"1 Enter 0 Enter", 1, 0}, Case{"\"12\" Bksp Enter 3 Enter", 1, 1},
                         Case{"\"-3\" Enter \"4\" Enter", 1, 0}, Case{"x Enter 1 Enter", 0, 1}}) {
        VirtualPc pc(kEgaVariant);
        HeadlessBackend backend(script(c.keys), "");
        pc.set_backend(&backend);
        install_machine(&pc);
        // These are program-wide, so a value left by the previous case could pass for an answer.
        colour_enabled = 0;
        printer_kind = 0;
        display_setup();
        EXPECT_EQ(colour_enabled, c.colour) << c.keys;
        EXPECT_EQ(printer_kind, c.printer) << c.keys;
        EXPECT_EQ(pc.colour_enabled(), c.colour) << "the machine draws with the program's switch";
        std::string row2;
        // The prompt is 53 characters long; whatever follows it on the row stays out of the
        // comparison.
        for (int col = 0; col < 53; ++col) row2 += static_cast<char>(pc.cell(2, col).ch);
        EXPECT_EQ(row2, "Set color mode - [1]:color enable [0]:color disable :");
        // The machine is a local of this loop, so the global pointer must be cleared before it
        // goes out of scope.
        install_machine(nullptr);
    }
}

TEST(Headless, ScreenPrintfAndPrintAt) {
    VirtualPc pc(kEgaVariant);
    install_machine(&pc);
    // print_at leaves the cursor behind its text, where screen_printf goes on: 4 and 6 characters
    // fill columns 10 to 19, and column 20 stays blank.
    print_at(20, 10, "Wait");
    screen_printf(" %3d|%s", 7, "x");
    std::string row;
    for (int col = 10; col < 21; ++col) row += static_cast<char>(pc.cell(20, col).ch);
    EXPECT_EQ(row, "Wait   7|x ");
    install_machine(nullptr);
}
