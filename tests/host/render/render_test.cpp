// The renderer against the built Vindrel.so and the committed bitmaps: what a
// panel maker sees must follow the module's state.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/panel_cfg/panel_cfg.h"
#include "host/panel_cfg/window_scene.h"
#include "host/render/render.h"
#include "host/run/scenario.h"
#include "tests/support/case_name.h"

namespace vindrel::host {
namespace {

using vindrel::test::RowName;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
        ASSERT_NE(module, nullptr) << error;
        runner_ = std::make_unique<ScenarioRunner>(std::make_unique<Panel>(std::move(module)), nullptr, trace_);
        bitmaps_ =
            BitmapLibrary::for_module(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources", error);
        ASSERT_NE(bitmaps_, nullptr) << error;
        font_ = SegmentFont::load(error);
        ASSERT_NE(font_, nullptr) << error;
    }

    // What a render shows must come from a module that kept the host contract.
    void TearDown() override
    {
        if (runner_ == nullptr)
            return;
        for (std::size_t slot = 0; slot < breach_slots; ++slot) {
            EXPECT_EQ(runner_->panel().breaches().counts[slot], 0) << breach_message(slot);
        }
    }

    void run(const std::string& text)
    {
        ScenarioError error;
        ASSERT_TRUE(runner_->run_text(text, error)) << error.line << ": " << error.reason;
    }

    std::unique_ptr<Canvas> draw(const std::string& gauge, int scale = 1)
    {
        std::string error;
        auto canvas = render(runner_->panel(), gauge, *bitmaps_, *font_, scale, error);
        EXPECT_NE(canvas, nullptr) << error;
        return canvas;
    }

    std::string read_source_file(const std::string& path)
    {
        std::ifstream in(std::string(VINDREL_SOURCE_DIR) + "/" + path, std::ios::binary);
        EXPECT_TRUE(in) << path;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Pixels in a rectangle that carry the readouts' orange (strong red, some green, little blue).
    static int orange_pixels(const Canvas& canvas, int x, int y, int w, int h)
    {
        int count = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column) {
                const Rgb p = canvas.at(column, row);
                count += p.r > 180 && p.g > 60 && p.g < 180 && p.b < 60;
            }
        return count;
    }

    std::ostringstream trace_;
    std::unique_ptr<ScenarioRunner> runner_;
    std::unique_ptr<BitmapLibrary> bitmaps_;
    std::unique_ptr<SegmentFont> font_;
};

// Alike in size and in every byte of every pixel; says where they first differ.
::testing::AssertionResult same_pixels(const Canvas& got, const Canvas& want)
{
    if (got.width() != want.width() || got.height() != want.height())
        return ::testing::AssertionFailure()
               << got.width() << "x" << got.height() << " against " << want.width() << "x" << want.height();
    const auto a = got.bytes(), b = want.bytes();
    const auto [at, unused] = std::mismatch(a.begin(), a.end(), b.begin());
    if (at == a.end())
        return ::testing::AssertionSuccess();
    const auto pixel = (at - a.begin()) / static_cast<std::ptrdiff_t>(sizeof(Rgba));
    return ::testing::AssertionFailure() << "first differs at x " << pixel % got.width() << ", y "
                                         << pixel / got.width();
}

// A committed PNG of the source tree as a canvas; an empty one, and a failure, where it cannot be read.
Canvas read_committed_png(const std::string& source_path)
{
    const std::string path = std::string(VINDREL_SOURCE_DIR) + "/" + source_path;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return Canvas(0, 0, {});
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return Canvas(0, 0, {});
    }
    Canvas committed(static_cast<int>(image.width), static_cast<int>(image.height), {});
    for (int y = 0; y < committed.height(); ++y)
        for (int x = 0; x < committed.width(); ++x) {
            const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
            committed.set(x, y, {p[0], p[1], p[2]});
        }
    return committed;
}

TEST(PictureIndex, OneAndAboveDrawPictureOneEverythingElsePictureZero)
{
    // Every kind of result the module's icons can give, the odd ones included.
    const std::pair<double, int> rows[] = {
        {0.0, 0},
        {1.0, 1},
        {0.5, 0},
        {0.9999999999999999, 0},
        {2.0, 1},
        {-1.0, 0},
        {-0.0, 0},
        {-2147483649.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 1},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (auto [result, picture] : rows)
        EXPECT_EQ(picture_index(result), picture) << result;
}

TEST_F(RenderTest, AGaugeIsItsBackgroundsSizeTimesTheScale)
{
    run("set 773 1\ncycle\n");
    const std::pair<const char*, Size> rows[] = {
        {"Audio", {250, 35}},   {"AP", {250, 77}},      {"ADF", {255, 66}}, {"DME", {250, 77}},
        {"NavCom1", {250, 95}}, {"NavCom2", {250, 95}}, {"OAT", {91, 30}},  {"XPNR", {250, 78}},
    };
    for (auto [gauge, size] : rows) {
        SCOPED_TRACE(gauge);
        auto canvas = draw(gauge, 2);
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->width(), size.width * 2);
        EXPECT_EQ(canvas->height(), size.height * 2);
    }
}

TEST_F(RenderTest, FrequenciesShowOnlyWhileTheUnitIsOn)
{
    // COM window of NavCom1: about x 8 to 121, y 10 to 38.
    run("set 773 1\nword 23 0x1850\nword 617 0x2272\ncycle\n");
    auto off = draw("NavCom1");
    EXPECT_EQ(orange_pixels(*off, 8, 10, 113, 28), 0) << "the cover hides the frequencies";
    run("click NavCom1 25 80\ncycle\n");
    auto on = draw("NavCom1");
    EXPECT_GT(orange_pixels(*on, 8, 10, 113, 28), 100) << "the cover's black picture lets them show";
    // Pure black is transparent: outside the window nothing changed.
    int changed_outside = 0;
    for (int y = 40; y < on->height(); ++y)
        for (int x = 0; x < on->width(); ++x)
            if (x < 1 || x > 40 || y < 70)  // away from the ON button, which lights up
                changed_outside += !(on->at(x, y) == off->at(x, y));
    EXPECT_EQ(changed_outside, 0);
}

TEST_F(RenderTest, TheStackLayoutIsThePanelSampleGivenToPanelMakers)
{
    run("cycle\n");
    // Every gauge line of the sample's windows, read by the host's panel.cfg reader.
    std::string error;
    const auto text =
        panel_cfg::read_panel_cfg_bytes(std::string(VINDREL_SOURCE_DIR) + "/docs/panel.cfg.sample", error);
    ASSERT_TRUE(text) << error;
    const panel_cfg::PanelFile sample = panel_cfg::read_panel_cfg(*text);
    EXPECT_TRUE(sample.problems.empty());
    std::map<std::string, std::array<int, 4>> placed;
    for (const panel_cfg::Window& window : sample.windows) {
        for (const panel_cfg::GaugeLine& line : window.gauges)
            placed[line.gauge] = {line.x, line.y, line.width.value_or(-1), line.height.value_or(-1)};
    }
    const StackLayout layout = stack_layout(runner_->panel(), *bitmaps_);
    ASSERT_EQ(layout.placements.size(), 8u);
    EXPECT_EQ(placed.size(), 8u);
    for (const Placement& place : layout.placements) {
        SCOPED_TRACE(place.gauge);
        const GaugeInstance* gauge = runner_->panel().find_gauge(place.gauge);
        ASSERT_NE(gauge, nullptr);
        const Size size = gauge_size(*gauge, *bitmaps_);
        EXPECT_EQ(placed[place.gauge], (std::array<int, 4>{place.x, place.y, size.width, size.height}));
    }
}

// A renderer kept from frame to frame shows each new state exactly as a fresh
// render of it does: a picture, text, text size or glyph held over from an
// earlier frame, from the other scale or from the other face shows up as a
// difference. Each fresh render has a font of its own, its glyph cache empty,
// while the kept renderers share one font at both scales.
// A capture paints the state it was taken in, whatever the panel did since:
// what lets a frame be painted on another thread while the panel runs on.
TEST_F(RenderTest, ACapturePaintsTheStateItWasTakenInWhateverCameAfter)
{
    struct Change {
        const char* name;
        int scale;
        const char* taken_in;  // the state captured
        const char* then;      // what the panel does before the capture is painted
    };
    // In order: each row starts from the state the one before left.
    const Change changes[] = {
        {"units switched on after", 1, "set 773 1\ncycle\n",
         "click NavCom1 25 80\nclick XPNR 225 60\nclick AP 230 60\ncycle\n"},
        {"frequencies and code tuned after", 3, "word 23 0x1850\nword 38 0x1200\ncycle\n",
         "word 23 0x3697\nword 38 0x7654\nset 372 99.9\ncycle\n"},
        {"power lost after", 2, "cycle\n", "set 773 0\ncycle 2\n"},
    };
    std::string error;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        run(change.taken_in);
        auto renderer = StackRenderer::make(runner_->panel(), "", *bitmaps_, *font_, change.scale, error);
        ASSERT_NE(renderer, nullptr) << error;
        const std::unique_ptr<Canvas> then_fresh = draw("", change.scale);
        StackRenderer::Drawn drawn;
        renderer->capture(drawn);
        run(change.then);
        const std::unique_ptr<Canvas> now_fresh = draw("", change.scale);
        ASSERT_FALSE(same_pixels(*now_fresh, *then_fresh)) << "the change shows in the picture";
        EXPECT_TRUE(same_pixels(renderer->draw(drawn), *then_fresh));
        EXPECT_TRUE(same_pixels(renderer->draw(), *now_fresh)) << "and the live draw the panel's state now";
    }
}

TEST_F(RenderTest, AKeptRendererDrawsEachNewStateAsAFreshRenderDoes)
{
    struct Step {
        const char* name;
        const char* scenario;
    };
    const Step steps[] = {
        {"first draw, every unit off", "set 773 1\ncycle\n"},
        {"units on and tuned",
         "word 23 0x1850\nword 617 0x2272\nword 24 0x1090\nword 872 0x1395\nword 870 0x2180\nword 16 0x0350\n"
         "word 38 0x1200\nword 355 1\nset 832 61.7\nset 372 12.3\nset 373 120\nset 350 0.05859375\n"
         "set 109 4500\nset 120 500\nset 103 1\nset 874 1\n"
         "click NavCom1 25 80\nclick NavCom2 25 80\nclick ADF 215 50\nclick DME 225 55\nclick XPNR 225 60\n"
         "click AP 230 60\ncycle\n"},
        {"new frequencies, code, distance and references",
         "word 23 0x3697\nword 617 0x1800\nword 24 0x1175\nword 872 0x0805\nword 16 0x1234\nword 18 0x0107\n"
         "word 38 0x7654\nset 372 99.9\nset 109 12300\nset 120 -1500\nset 106 1\nset 877 1\ncycle\n"},
        {"DME on receiver 2, time to the station", "word 355 2\nclick DME 160 60\nset 374 42\ncycle\n"},
        {"temperature too wide for its display", "set 350 3.906249940720003e+28\ncycle\n"},
        // Four cells each, one size, the same minus sign in the two faces.
        {"minus 100 degrees, seven segments", "set 350 -0.390625\ncycle\n"},
        {"minus infinity, fourteen segments", "set 350 -inf\ncycle\n"},
        {"Fahrenheit below zero", "click OAT 5 15\nset 350 -0.1\ncycle\n"},
        {"avionics power off", "set 773 0\ncycle 2\n"},
        {"power back, units still off", "set 773 1\ncycle\n"},
        {"two units on again", "click NavCom1 25 80\nclick XPNR 225 60\ncycle\n"},
    };
    struct Kept {
        std::string gauge;  // empty: the stack
        int scale;
        std::unique_ptr<StackRenderer> renderer;
    };
    std::vector<Kept> kept;
    std::vector<std::string> views = {""};
    for (const GaugeInstance& gauge : runner_->panel().gauges())
        views.push_back(gauge.name);
    std::string error;
    for (const int scale : {1, 2}) {
        for (const std::string& view : views) {
            auto renderer = StackRenderer::make(runner_->panel(), view, *bitmaps_, *font_, scale, error);
            ASSERT_NE(renderer, nullptr) << error;
            kept.push_back({view, scale, std::move(renderer)});
        }
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        run(step.scenario);
        for (Kept& k : kept) {
            SCOPED_TRACE((k.gauge.empty() ? "stack" : k.gauge) + " at scale " + std::to_string(k.scale));
            auto fresh_font = SegmentFont::load(error);
            ASSERT_NE(fresh_font, nullptr) << error;
            auto fresh = render(runner_->panel(), k.gauge, *bitmaps_, *fresh_font, k.scale, error);
            ASSERT_NE(fresh, nullptr) << error;
            EXPECT_TRUE(same_pixels(k.renderer->draw(), *fresh));
        }
    }
}

// The README's pictures are the host's renders of the scenarios beside them,
// at twice the panel's pixels:
//   vindrel-host render --scenario docs/NAME.scn --scale 2 --out docs/stack-NAME.png
// which runs the scenario, draws every gauge once more, then renders.
struct DocsPicture {
    const char* name;
    const char* picture;
    const char* scenario;
};

void PrintTo(const DocsPicture& row, std::ostream* out)
{
    *out << row.picture;
}

class DocsPictureTest : public RenderTest, public ::testing::WithParamInterface<DocsPicture> {};

TEST_P(DocsPictureTest, IsTheRenderOfItsScenario)
{
    constexpr int docs_scale = 2;
    run(read_source_file(GetParam().scenario) + "draw\n");
    auto canvas = draw("", docs_scale);
    ASSERT_NE(canvas, nullptr);

    const Canvas committed = read_committed_png(GetParam().picture);
    EXPECT_TRUE(same_pixels(*canvas, committed))
        << GetParam().picture << " is not the render of " << GetParam().scenario;
}

INSTANTIATE_TEST_SUITE_P(Readme, DocsPictureTest,
                         ::testing::Values(DocsPicture{"InFlight", "docs/stack-lively.png", "docs/lively.scn"},
                                           DocsPicture{"SwitchedOff", "docs/stack-off.png", "docs/off.scn"}),
                         RowName());

// ---------------------------------------------------------------------------
// Any size: bitmaps resampled, instances stretched into their boxes.

constexpr DibPixel black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
constexpr Rgba transparent = {0, 0, 0, 0};  // in the rows below: an output pixel left out

struct ResampleRow {
    const char* name;
    int width;
    std::vector<DibPixel> in;  // one row, or `width` wide rows
    int out_width, out_height;
    std::vector<Rgba> out;
};

// Worked by hand: an output pixel is the mean of the opaque source area
// under it, halves rounded up, and is left out below half coverage.
const ResampleRow resample_rows[] = {
    {"a whole multiple repeats each pixel, black left out",
     2,
     {red, black},
     4,
     2,
     {{255, 0, 0, 255},
      {255, 0, 0, 255},
      transparent,
      transparent,
      {255, 0, 0, 255},
      {255, 0, 0, 255},
      transparent,
      transparent}},
    {"halving averages two colors", 2, {red, green}, 1, 1, {{128, 128, 0, 255}}},
    {"halving next to black keeps the color, not a darker one",
     4,
     {red, black, black, blue},
     2,
     1,
     {{255, 0, 0, 255}, {0, 0, 255, 255}}},
    {"a quarter of color under an output pixel is left out", 4, {red, black, black, black}, 1, 1, {transparent}},
    {"one and a half times: the middle pixel straddles both",
     2,
     {red, blue},
     3,
     1,
     {{255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 255, 255}}},
    {"one and a half times next to black: half covered is drawn, undarkened",
     2,
     {red, black},
     3,
     1,
     {{255, 0, 0, 255}, {255, 0, 0, 255}, transparent}},
    {"two thirds: a one-pixel line between blacks thins away",
     3,
     {black, red, black},
     2,
     1,
     {transparent, transparent}},
    {"down in height", 1, {red, red, blue, blue}, 1, 2, {{255, 0, 0, 255}, {0, 0, 255, 255}}},
};

TEST(ResampleBitmap, MeansTheOpaqueAreaUnderEachPixelAndNeverBlendsInBlack)
{
    for (const ResampleRow& row : resample_rows) {
        SCOPED_TRACE(row.name);
        DibImage image;
        image.width = row.width;
        image.height = static_cast<int>(row.in.size()) / row.width;
        image.bits_per_pixel = 24;
        image.pixels = row.in;
        std::vector<Rgba> pixels;
        std::vector<bool> opaque;
        resample_bitmap(image, row.out_width, row.out_height, pixels, opaque);
        ASSERT_EQ(pixels.size(), row.out.size());
        for (std::size_t i = 0; i < row.out.size(); ++i) {
            SCOPED_TRACE("output pixel " + std::to_string(i));
            EXPECT_EQ(opaque[i], row.out[i].a == 255);
            if (opaque[i]) {
                EXPECT_EQ(pixels[i], row.out[i]);
            }
        }
    }
}

// Every bitmap the gauges name, at whole multiples: each source pixel
// repeated, black left out, so integer-scale renders stay what they were.
TEST_F(RenderTest, WholeMultiplesRepeatEachPixelOfEveryBitmap)
{
    std::set<std::uint32_t> ids;
    for (const GaugeInstance& gauge : runner_->panel().gauges())
        for (const ElementInstance& element : gauge.elements) {
            if (element.record->kind == ElementKind::static_image)
                ids.insert(reinterpret_cast<const StaticImageElement*>(element.record)->bitmap_id);
            if (element.record->kind == ElementKind::icon) {
                const std::uint32_t id = reinterpret_cast<const IconElement*>(element.record)->bitmap_id;
                ids.insert({id, id + 1});
            }
        }
    ASSERT_GT(ids.size(), 50u);
    for (const std::uint32_t id : ids) {
        const DibImage* image = bitmaps_->find(id);
        ASSERT_NE(image, nullptr) << id;
        for (const int scale : {1, 2, 3}) {
            std::vector<Rgba> pixels;
            std::vector<bool> opaque;
            resample_bitmap(*image, image->width * scale, image->height * scale, pixels, opaque);
            int wrong = 0;
            for (int y = 0; y < image->height * scale; ++y)
                for (int x = 0; x < image->width * scale; ++x) {
                    const DibPixel p = image->at(x / scale, y / scale);
                    const std::size_t at = static_cast<std::size_t>(y) * image->width * scale + x;
                    const bool drawn = !(p.r == 0 && p.g == 0 && p.b == 0);
                    wrong += opaque[at] != drawn || (drawn && pixels[at] != Rgba{p.r, p.g, p.b, 255});
                }
            EXPECT_EQ(wrong, 0) << "bitmap " << id << " at scale " << scale;
        }
    }
}

// A gauge's tile at its natural size times N is the gauge's own render at
// scale N: the box API and the scale API draw alike.
TEST_F(RenderTest, ATileAtAWholeMultipleIsTheGaugesRender)
{
    run("set 773 1\ncycle\nclick NavCom1 20 80\nclick ADF 215 50\nword 23 0x1850\ncycle\n");
    for (const GaugeInstance& gauge : runner_->panel().gauges()) {
        const Size natural = gauge_size(gauge, *bitmaps_);
        for (const int scale : {1, 2, 3}) {
            SCOPED_TRACE(gauge.name + " at " + std::to_string(scale));
            auto tile =
                StackRenderer::make_tile(gauge, {natural.width * scale, natural.height * scale}, *bitmaps_, *font_);
            auto alone = draw(gauge.name, scale);
            ASSERT_NE(alone, nullptr);
            EXPECT_TRUE(same_pixels(tile->draw(), *alone));
        }
    }
}

// A window of a panel.cfg as render --panel draws it: the committed pictures
// are renders of the two-window fixture after docs/panel-window.scn, with
// NavCom1 at half size, the temperature and the ADF stretched by two thirds,
// and another file's clock outlined:
//   vindrel-host render --panel tests/host/panel_cfg/fixtures/two_windows/panel.cfg
//       [--window N] --scenario docs/panel-window.scn [--scale 2] --out PICTURE
struct WindowPicture {
    const char* name;
    std::optional<int> window;
    int scale;
    const char* picture;
};

void PrintTo(const WindowPicture& row, std::ostream* out)
{
    *out << row.picture;
}

class WindowPictureTest : public RenderTest, public ::testing::WithParamInterface<WindowPicture> {};

TEST_P(WindowPictureTest, IsTheRenderOfTheFixtureWindow)
{
    const std::string panel = std::string(VINDREL_SOURCE_DIR) + "/tests/host/panel_cfg/fixtures/two_windows/panel.cfg";
    panel_cfg::PlacedPanelFile placed;
    std::string error;
    ASSERT_TRUE(panel_cfg::place_panel_file(panel, GetParam().window, *bitmaps_, *runner_, placed, error)) << error;
    run(read_source_file("docs/panel-window.scn") + "draw\n");
    std::vector<std::string> notes;
    const std::optional<DibImage> background =
        panel_cfg::window_background(placed.windows[placed.picked], std::filesystem::path(panel).parent_path(), notes);
    const auto scene = panel_cfg::window_scene(placed.windows, placed.picked, runner_->panel(), panel, GetParam().scale,
                                               background ? &*background : nullptr, notes, error);
    ASSERT_TRUE(scene.has_value()) << error;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(background.has_value(), !GetParam().window.has_value()) << "Window00 alone has a bitmap";
    const auto renderer = StackRenderer::make_scene(*scene, *bitmaps_, *font_);
    EXPECT_TRUE(same_pixels(renderer->draw(), read_committed_png(GetParam().picture)))
        << GetParam().picture << " is not the render of the fixture's window";
}

INSTANTIATE_TEST_SUITE_P(
    PanelCfg, WindowPictureTest,
    ::testing::Values(WindowPicture{"MainPanel", std::nullopt, 1, "tests/host/render/pictures/two_windows-0.png"},
                      WindowPicture{"RadioStack", 1, 1, "tests/host/render/pictures/two_windows-1.png"},
                      WindowPicture{"ReadmeMainPanelDoubled", std::nullopt, 2, "docs/panel-window.png"}),
    RowName());

}  // namespace
}  // namespace vindrel::host
