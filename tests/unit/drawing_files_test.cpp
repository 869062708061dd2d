// What direct drawing writes to files, read back: screenshots, the picture
// tools' BMP files and text, and AVI recordings (through FFmpeg's demuxer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/avi_writer.h"
#include "graphics/bmp.h"
#include "image_test_support.h"
#include "platform/text_encoding.h"
#include "sprite_test_support.h"

#ifdef QUILLORN_HAVE_AVFORMAT
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#endif

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

// Plays scripts that write files into a test folder, then reads the files back and checks sizes,
// pixels, text or raw bytes against values worked out by hand. Input pictures are generated in
// code and written before the script runs. Recordings are checked twice: through FFmpeg's demuxer
// where it is available, and byte by byte on a tiny file made directly with AviWriter. A recording
// must be finished before it is read, since its sizes are filled in only then.
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kWhite{255, 255, 255};

Bgr grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

Surface readBack(const std::string& name) {
    // A failed read is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
    // value. The caller's size checks then stop the test.
    Surface s;
    EXPECT_TRUE(readBmpFile(s.image, name)) << name;
    return s;
}

// Call this before the game is played, because the script opens the picture by name.
void writePicture(SpriteRun& game, const std::string& name, const Surface& picture) {
    game.folder.write(name, image_test::bmpFile(picture.image));
}

// Columns alternate black and white.
Surface stripes(int width, int height) {
    return image_test::surface24(width, height, [](int x, int) { return x % 2 ? kWhite : kBlack; });
}

TEST(Screenshot, ReducedByAreaAverageAndWrittenAsBmp) {
    SpriteRun game("bg \"stripes.bmp\",1\ngetscreenshot 160,120\nsavescreenshot \"shot.bmp\"");
    writePicture(game, "stripes.bmp", stripes(640, 480));
    game.playOk();
    const Surface shot = readBack("shot.bmp");
    ASSERT_EQ(shot.image.width, 160);
    ASSERT_EQ(shot.image.height, 120);
    EXPECT_EQ(shot.image.bitCount, 24);
    // 640 / 160 and 480 / 120 are both 4, so each pixel averages a 4 x 4 block: 8 * 255 / 16 =
    // 127.5, stored as 128.
    EXPECT_EQ(at(shot, 0, 0), grey(128));  // 8 white of 16, rounded
    EXPECT_EQ(at(shot, 159, 119), grey(128));
    EXPECT_FALSE(game.s.drawing.screenshot.hasImage());  // freed
}

TEST(Screenshot, SizesAndTheirBuffer) {
    // At the screen size the display comes back unchanged.
    SpriteRun same("bg \"stripes.bmp\",1\ngetscreenshot 640,480\nsavescreenshot2 \"a.bmp\"");
    writePicture(same, "stripes.bmp", stripes(640, 480));
    same.playOk();
    // The stored bytes are compared, not just sample pixels, so neither the scaling nor the trip
    // through the file may change anything.
    EXPECT_EQ(readBack("a.bmp").image.bits, same.display().image.bits);
    // savescreenshot2 leaves the buffer in place, unlike savescreenshot in the test above, so the
    // same shot can be saved again.
    EXPECT_TRUE(same.s.drawing.screenshot.hasImage());  // kept

    // Enlarged: the nearest pixel.
    SpriteRun larger("bg \"stripes.bmp\",1\ngetscreenshot 1280,480");
    writePicture(larger, "stripes.bmp", stripes(640, 480));
    larger.playOk();
    // At twice the width, x = 2 reads source column 1, which is white, and x = 1 reads column 0,
    // which is black.
    EXPECT_EQ(at(larger.s.drawing.screenshot, 2, 0), kWhite);
    EXPECT_EQ(at(larger.s.drawing.screenshot, 1, 0), kBlack);

    // The first getscreenshot fills the buffer so that the bad size has something to discard.
    // Saving afterwards writes no file and raises no error.
    for (const char* size : {"0,120", "160,-1"}) {
        SpriteRun none(std::string("getscreenshot 160,120\ngetscreenshot ") + size + "\nsavescreenshot \"b.bmp\"");
        none.playOk();
        EXPECT_FALSE(none.s.drawing.screenshot.hasImage()) << size;
        EXPECT_FALSE(platform::fileExists("b.bmp")) << size;
    }
    SpriteRun huge("getscreenshot 100000,10");  // capped like pictures
    huge.playOk();
    EXPECT_EQ(huge.s.drawing.screenshot.image.width, 16384);

    // Saving after the buffer was deleted is silently skipped: playOk must still succeed.
    SpriteRun deleted("getscreenshot 16,12\ndeletescreenshot\nsavescreenshot2 \"c.bmp\"");
    deleted.playOk();
    EXPECT_FALSE(platform::fileExists("c.bmp"));
}

TEST(PictureTools, BmpcutPiecesFromTheTopLeft) {
    // 4 x 2 blocks of 10 x 10, block (i, j) of grey 10 * (i + 4 * j).
    SpriteRun game("bmpcut \"p.bmp\",4,2");
    writePicture(game, "p.bmp", image_test::surface24(40, 20, [](int x, int y) { return grey(10 * (x / 10 + 4 * (y / 10))); }));
    game.playOk();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            // The column comes before the row in the name: column 2 of row 1 is "_p.bmp21.bmp",
            // and its grey is 10 * (2 + 4 * 1) = 60. A vertical flip would swap the two rows of
            // greys.
            const Surface piece = readBack("_p.bmp" + std::to_string(i) + std::to_string(j) + ".bmp");
            ASSERT_EQ(piece.image.width, 10);
            ASSERT_EQ(piece.image.height, 10);
            EXPECT_EQ(at(piece, 5, 5), grey(10 * (i + 4 * j))) << i << "," << j;
        }
    }
    // Zero and negative counts are refused, and so is 12 by 11, which would ask for 132 pieces.
    for (const char* counts : {"0,1", "1,-2", "12,11"}) {
        SpriteRun bad(std::string("bmpcut \"p.bmp\",") + counts);
        writePicture(bad, "p.bmp", image_test::solid24(40, 20, kRed));
        bad.play();
        EXPECT_EQ(bad.errorCaption(), "エラー") << counts;
    }
}

TEST(PictureTools, ChainbmpGrowsOutBmpToTheRight) {
    // Each command adds its picture to the out.bmp left by the one before; the first finds none
    // and starts it. The widths add up to 100 + 200 + 50 = 350, while the height goes 30, 40, 20.
    SpriteRun game("chainbmp \"a.bmp\"\nchainbmp \"b.bmp\"\nchainbmp \"c.bmp\"");
    writePicture(game, "a.bmp", image_test::solid24(100, 30, kRed));
    writePicture(game, "b.bmp", image_test::solid24(200, 40, grey(50)));
    writePicture(game, "c.bmp", image_test::solid24(50, 20, kWhite));
    game.playOk();
    const Surface out = readBack("out.bmp");
    ASSERT_EQ(out.image.width, 350);
    ASSERT_EQ(out.image.height, 20);  // the newest picture's height
    EXPECT_EQ(at(out, 0, 0), kRed);
    // Column 100 is the first of b.bmp and column 349 the last of c.bmp; row 19 is the bottom row
    // left after the final height.
    EXPECT_EQ(at(out, 100, 19), grey(50));
    EXPECT_EQ(at(out, 349, 19), kWhite);
    // No partly written file may remain beside the finished one.
    EXPECT_FALSE(platform::fileExists("out.bmp.partial"));
}

TEST(PictureTools, Bw2aMasksAndTrimming) {
    // 8 x 6: a 2 x 2 opaque red square at (3, 2), a half-transparent pixel
    // at (5, 4), the rest transparent (black on black, white on white).
    auto onBackground = [](Bgr back) {
        // The same drawing is made over either background. What differs between the two results
        // gives the mask: 255 - 0 = 255 where only background shows, 0 on the red square, and 190
        // - 60 = 130 at the half-transparent pixel.
        return image_test::surface24(8, 6, [back](int x, int y) {
            if (x >= 3 && x < 5 && y >= 2 && y < 4) return kRed;
            if (x == 5 && y == 4) return back == kBlack ? grey(60) : grey(190);
            return back;
        });
    };
    struct Case {
        std::string line;
        int width, height;  // of the picture half
        // Positions in the output. Trimming leaves columns 2 to 5 and rows 2 to 5, so the square
        // moves from (3, 2) to (1, 0) and the half-transparent pixel from (5, 4) to (3, 2). Row 5
        // is clear too but stays, since rows go only from the top.
        int squareX, squareY, halfX, halfY;
    } cases[] = {
        // Columns go in pairs while both edges are clear: 0 and 7, 1 and 6;
        // 2 and 5 stay (5 is not clear).  Then rows 0 and 1 from the top.
        {"bw2a \"pic\"", 4, 4, 1, 0, 3, 2},
        {"bw2a3 \"pic.bmp\"", 8, 6, 3, 2, 5, 4},  // no trimming
    };
    for (const Case& c : cases) {
        // Both ways of naming the pair are written for each case, so the loop need not know which
        // one a command reads.
        SpriteRun game(c.line);
        writePicture(game, "pic_b.bmp", onBackground(kBlack));
        writePicture(game, "pic_w.bmp", onBackground(kWhite));
        writePicture(game, "b/pic.bmp", onBackground(kBlack));
        writePicture(game, "w/pic.bmp", onBackground(kWhite));
        game.playOk();
        const Surface out = readBack("out/pic.bmp");
        // The output holds the picture on the left and its mask, of the same size, on the right;
        // mask positions are therefore offset by c.width.
        ASSERT_EQ(out.image.width, 2 * c.width) << c.line;
        ASSERT_EQ(out.image.height, c.height) << c.line;
        EXPECT_EQ(at(out, c.squareX, c.squareY), kRed) << c.line;
        EXPECT_EQ(at(out, c.width + c.squareX, c.squareY), kBlack) << c.line;  // opaque
        EXPECT_EQ(at(out, c.halfX, c.halfY), grey(60)) << c.line;
        EXPECT_EQ(at(out, c.width + c.halfX, c.halfY), grey(190 - 60)) << c.line;
        EXPECT_EQ(at(out, c.width, c.height - 1), grey(255)) << c.line;
    }

    // Against all white: 255 minus the mean brightness of the black picture.
    SpriteRun white("bw2a2 \"pic\"");
    // Only the black picture is supplied, as this command needs no white one.
    writePicture(white, "pic_b.bmp", onBackground(kBlack));
    white.playOk();
    const Surface out = readBack("out/pic.bmp");
    ASSERT_EQ(out.image.width, 8);
    // Pure red has a mean of (0 + 0 + 255) / 3 = 85, giving 255 - 85 = 170, so it does not count
    // as opaque here. Grey 60 gives 255 - 60 = 195. The offset 4 is the trimmed width.
    EXPECT_EQ(at(out, 4 + 1, 0), grey(170));
    EXPECT_EQ(at(out, 4 + 3, 2), grey(195));

    SpriteRun sizes("bw2a \"pic\"");
    // An 8-wide and a 9-wide picture cannot be compared pixel by pixel, so the command must stop
    // with an error.
    writePicture(sizes, "pic_b.bmp", onBackground(kBlack));
    writePicture(sizes, "pic_w.bmp", image_test::solid24(9, 6, kWhite));
    sizes.play();
    EXPECT_EQ(sizes.errorCaption(), "エラー");
}

TEST(PictureTools, GrptestWritesTheHistogramInShiftJis) {
    // One row of 3 pixels: blue 0, 10, 10; green 5, 5, 5; red 255, 0, 255.
    const Surface picture = image_test::surface24(3, 1, [](int x, int) {
        const std::uint8_t blue[] = {0, 10, 10}, red[] = {255, 0, 255};
        return Bgr{blue[x], 5, red[x]};
    });
    SpriteRun game("grptest \"g.bmp\"");
    writePicture(game, "g.bmp", picture);
    game.playOk();
    auto text = platform::readNamedFile("out.txt");
    ASSERT_TRUE(text);
    // The counts are of differences from the preceding pixel, per channel, with the first pixel
    // measured from 0. Red gives 255, -255, 255; green 5, 0, 0; blue 0, 10, 0. That makes nine
    // values, four of them 0. Lines run in ascending order and values that do not occur are left
    // out.
    EXPECT_EQ(platform::sjisToUtf8(std::string(text->begin(), text->end())),
              "\"g.bmp\" 解析結果\n-255 = 1\n0 = 4\n5 = 1\n10 = 1\n255 = 2\n");
    Surface window;
    window.image = game.s.drawing.windowPicture;
    // The picture itself is shown in the window as well, with its real colours rather than the
    // differences.
    EXPECT_EQ(at(window, 2, 0), (Bgr{10, 5, 255}));
}

TEST(PictureTools, Font2bmpSheet) {
    SpriteRun game("font2bmp \"ＭＳ ゴシック\",8,16");
    game.playOk();
    const Surface sheet = readBack("testfont.bmp");
    // The sheet is one row of 57 cells, each 8 x 16.
    ASSERT_EQ(sheet.image.width, 57 * 8);
    ASSERT_EQ(sheet.image.height, 16);
    // Counts the pixels of one cell that are not black in the red channel. The limits below are
    // low so that they hold for whichever face is installed.
    auto inked = [&](int cell) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) n += readPixel(sheet.image, cell * 8 + x, y).red > 0;
        return n;
    };
    EXPECT_EQ(inked(0), 0);  // the blank
    EXPECT_GT(inked(1), 5);  // "0"
    EXPECT_GT(inked(56), 1);  // ":"
}

#ifdef QUILLORN_HAVE_AVFORMAT
// The frames of an AVI file as FFmpeg's demuxer reads them.
std::vector<std::vector<std::uint8_t>> demuxedFrames(const std::string& path, AVRational* rate, int* width) {
    std::vector<std::vector<std::uint8_t>> frames;
    AVFormatContext* context = nullptr;
    // On failure the list is empty and the outputs keep the caller's values, so callers must check
    // the number of frames.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) return frames;
    // Must come before the stream is read below: this is where FFmpeg works out the average frame
    // rate.
    avformat_find_stream_info(context, nullptr);
    *rate = context->streams[0]->avg_frame_rate;
    *width = context->streams[0]->codecpar->width;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        // The bytes are copied because av_packet_unref releases the packet's buffer. The video is
        // uncompressed, so one packet is one whole frame.
        frames.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return frames;
}

TEST(AviRecording, FramesReadBackThroughFfmpeg) {
    SpriteRun game(
        "aviwriteopen \"rec.avi\",30,3\ndrawfill 255,0,0\naviwrite 0\ndrawfill 0,0,255\naviwrite 1\n"
        "drawfill 0,255,0\naviwrite 2\naviwriteclose");
    game.playOk();
    AVRational rate{0, 1};
    int width = 0;
    const auto frames = demuxedFrames((game.folder.path() / "rec.avi").string(), &rate, &width);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(rate.num / std::max(rate.den, 1), 30);
    EXPECT_EQ(width, 640);
    const DibImage& display = game.display().image;
    ASSERT_EQ(frames[2].size(), static_cast<size_t>(display.imageSize));
    // Only the last frame can be compared in full, as the display still holds its green. The
    // earlier two are gone from it and are checked by one byte each: offset 2 is red, offset 0 is
    // blue.
    EXPECT_EQ(frames[2], display.bits);
    EXPECT_EQ(frames[0][2], 255);  // red, blue-green-red bytes
    EXPECT_EQ(frames[1][0], 255);
}

TEST(AviRecording, FinishedAtTheEndAndBySecondOpen) {
    // Opening b.avi while a.avi is still open finishes a.avi first, so the write that follows goes
    // to b.avi alone.
    SpriteRun game("aviwriteopen \"a.avi\",10,1\naviwrite 0\naviwriteopen \"b.avi\",10,1\naviwrite 0\naviwrite 0");
    game.playOk();
    // Destroying the state must happen before b.avi is read, since no aviwriteclose was played.
    game.state.reset();  // the program's end finishes what is open
    AVRational rate{0, 1};
    int width = 0;
    EXPECT_EQ(demuxedFrames((game.folder.path() / "a.avi").string(), &rate, &width).size(), 1u);
    EXPECT_EQ(demuxedFrames((game.folder.path() / "b.avi").string(), &rate, &width).size(), 2u);  // lower: appended
}
#endif

// The RIFF layout itself: sizes patched in, empty frames for skipped numbers.
TEST(AviRecording, RiffSizesAndSkippedFrames) {
    TestFolder folder;
    AviWriter writer;
    AviWriter::Stream stream;
    stream.rate = 15;
    // Deliberately wrong: the header must end up with the 4 frames really written, not this
    // announced length.
    stream.length = 9;
    stream.width = 2;
    stream.height = 2;
    stream.format.width = 2;
    stream.format.height = 2;
    stream.format.bitCount = 24;
    // A row of 2 pixels takes 6 bytes, padded to 8; two rows make 16.
    const std::vector<std::uint8_t> frame(16, 7);
    ASSERT_TRUE(writer.open(folder.path() / "r.avi", stream));
    // Starting at number 2 puts empty frames in for 0 and 1, three in all. Number 0 then lies
    // behind the current position and is appended, making four.
    ASSERT_TRUE(writer.writeFrame(2, frame.data(), 16));
    ASSERT_TRUE(writer.writeFrame(0, frame.data(), 16));
    EXPECT_EQ(writer.framesWritten(), 4);
    ASSERT_TRUE(writer.finish());
    const auto bytes = platform::readFile(folder.path() / "r.avi");
    ASSERT_TRUE(bytes);
    // RIFF numbers are little-endian, so the lowest byte comes first.
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>((*bytes)[at] | (*bytes)[at + 1] << 8 | (*bytes)[at + 2] << 16 | (*bytes)[at + 3] << 24);
    };
    // The RIFF size leaves out its own 8 bytes, the tag and the size field.
    EXPECT_EQ(u32(4), bytes->size() - 8);
    EXPECT_EQ(u32(48), 4u);   // total frames
    EXPECT_EQ(u32(140), 4u);  // stream length
    // The first frame chunk has its size at 246 and no data, so the next chunk's id follows
    // directly at 250.
    EXPECT_EQ(std::string(bytes->begin() + 250, bytes->begin() + 254), "00db");
    EXPECT_EQ(u32(246), 0u);  // the first skipped frame is empty
    // The index closes the file: an 8-byte chunk header and four entries of 16 bytes, one for each
    // frame, empty ones included.
    const size_t index = bytes->size() - 4 * 16 - 8;
    EXPECT_EQ(std::string(bytes->begin() + index, bytes->begin() + index + 4), "idx1");
    // The flags are the second field of an entry, 4 bytes in.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(u32(index + 8 + 16 * i + 4), 0x10u);  // key frames

    // A zero rate is refused, and after the failed open the writer accepts no frames.
    AviWriter::Stream still = stream;
    still.rate = 0;
    EXPECT_FALSE(writer.open(folder.path() / "s.avi", still));
    EXPECT_FALSE(writer.writeFrame(0, frame.data(), 16));
}

TEST(AviRecording, ErrorTexts) {
    // The device /dev/full opens normally and fails on writing, which is why that case expects the
    // write message. In the last case each empty frame costs an 8-byte chunk header and a 16-byte
    // index entry: 200,000,000 * 24 is 4.8 billion bytes, above the 32-bit limit of about 4.29
    // billion.
    struct Case {
        const char* lines;
        const char* message;
    } cases[] = {
        {"aviwriteopen \"x.avi\",0,10", "書き込み先AVIファイルを開けませんでした。"},
        {"aviwriteopen \"nofolder/x.avi\",30,10", "書き込み先AVIファイルを開けませんでした。"},
        {"aviwrite 0", "AVIファイルへの書き込みに失敗しました。"},
        {"aviwriteopen \"x.avi\",30,10\naviwriteclose\naviwrite 0", "AVIファイルへの書き込みに失敗しました。"},
        {"aviwriteopen \"/dev/full\",30,10\naviwrite 0", "AVIファイルへの書き込みに失敗しました。"},  // disk full
        // 200 million empty frames would pass the 32-bit RIFF sizes.
        {"aviwriteopen \"x.avi\",30,10\naviwrite 200000000", "AVIファイルへの書き込みに失敗しました。"},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        game.play();
        EXPECT_EQ(game.errorCaption(), "エラー") << c.lines;
        EXPECT_EQ(game.errorText(), c.message) << c.lines;
    }
}

}  // namespace
