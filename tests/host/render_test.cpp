// The renderer against the built Vindrel.so and the committed bitmaps: what a
// panel maker sees must follow the module's state.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "host/render.h"
#include "host/scenario.h"

namespace vindrel::host {
namespace {

// Each test gets its own module, runner, bitmaps and font. run() changes the panel inside the
// runner and draw() renders a gauge from that same panel, so a picture shows the state left by the
// scenario text run before it. draw() runs no scenario of its own.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto module = LoadedModule::load(VINDREL_MODULE_PATH, error);
        ASSERT_NE(module, nullptr) << error;
        // The runner takes ownership of the panel, and the panel of the module. The null argument
        // is the place of the function that loads a panel again; the scenarios of these tests hold
        // no reload.
        runner_ = std::make_unique<ScenarioRunner>(std::make_unique<Panel>(std::move(module)), nullptr, trace_);
        bitmaps_ = BitmapLibrary::for_module(VINDREL_MODULE_PATH, std::string(VINDREL_SOURCE_DIR) + "/resources",
                                             error);
        ASSERT_NE(bitmaps_, nullptr) << error;
        font_ = SegmentFont::load(error);
        ASSERT_NE(font_, nullptr) << error;
    }

    // A fatal assertion in a helper leaves the helper alone: the calling test goes on after a
    // refused scenario, already marked as failed.
    void run(const std::string& text)
    {
        ScenarioError error;
        ASSERT_TRUE(runner_->run_text(text, error)) << error.line << ": " << error.reason;
    }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. When rendering
    // fails the error is recorded and the caller receives null.
    std::unique_ptr<Canvas> draw(const std::string& gauge, int scale = 1)
    {
        std::string error;
        auto canvas = render(runner_->panel(), gauge, *bitmaps_, *font_, scale, error);
        EXPECT_NE(canvas, nullptr) << error;
        return canvas;
    }

    // Pixels in a rectangle that carry the readouts' orange (strong red, some green, little blue).
    static int orange_pixels(const Canvas& canvas, int x, int y, int w, int h)
    {
        int count = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column) {
                const Rgb p = canvas.at(column, row);
                // The comparison adds 0 or 1. An orange of (255, 140, 0) counts, while white fails
                // on both green and blue.
                count += p.r > 180 && p.g > 60 && p.g < 180 && p.b < 60;
            }
        return count;
    }

    std::ostringstream trace_;
    std::unique_ptr<ScenarioRunner> runner_;
    std::unique_ptr<BitmapLibrary> bitmaps_;
    std::unique_ptr<SegmentFont> font_;
};

TEST(PictureIndex, OneAndAboveDrawPictureOneEverythingElsePictureZero)
{
    // The rule is a threshold at 1, neither rounding nor indexing: 0.5 stays at picture 0 and 2.0
    // still gives picture 1. NaN gives 0, as ordered comparisons with NaN are false.
    const std::pair<double, int> rows[] = {
        {0.0, 0}, {1.0, 1}, {0.5, 0}, {2.0, 1}, {-1.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 1},
    };
    for (auto [result, picture] : rows)
        EXPECT_EQ(picture_index(result), picture) << result;
}

TEST_F(RenderTest, AGaugeIsItsBackgroundsSizeTimesTheScale)
{
    run("set 773 1\ncycle\n");
    const std::pair<const char*, Size> rows[] = {
        {"Audio", {250, 35}}, {"AP", {250, 77}}, {"ADF", {255, 66}}, {"DME", {250, 77}},
        {"NavCom1", {250, 95}}, {"NavCom2", {250, 95}}, {"OAT", {91, 30}}, {"XPNR", {250, 78}},
    };
    for (auto [gauge, size] : rows) {
        SCOPED_TRACE(gauge);
        // Scale 2 tells a scaled canvas from one that ignores the scale: Audio at 250 by 35 must
        // come out as 500 by 70.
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
    // Both frequency words are already stored here, so the lack of orange comes from the unit
    // being off and not from missing data.
    auto off = draw("NavCom1");
    EXPECT_EQ(orange_pixels(*off, 8, 10, 113, 28), 0) << "the cover hides the frequencies";
    run("click NavCom1 25 80\ncycle\n");
    auto on = draw("NavCom1");
    EXPECT_GT(orange_pixels(*on, 8, 10, 113, 28), 100) << "the cover's black picture lets them show";
    // Pure black is transparent: outside the window nothing changed.
    int changed_outside = 0;
    // Starts below the compared window, whose last row is 37. The condition leaves out columns 1
    // to 40 from row 70 down, the box around the clicked point (25, 80); (41, 80) and (25, 69) are
    // still compared.
    for (int y = 40; y < on->height(); ++y)
        for (int x = 0; x < on->width(); ++x)
            if (x < 1 || x > 40 || y < 70)  // away from the ON button, which lights up
                changed_outside += !(on->at(x, y) == off->at(x, y));
    EXPECT_EQ(changed_outside, 0);
}

TEST_F(RenderTest, TheStackLayoutIsThePanelSampleGivenToPanelMakers)
{
    run("cycle\n");
    // gaugeNN=Vindrel!NAME, x, y, width, height
    std::ifstream sample(std::string(VINDREL_SOURCE_DIR) + "/docs/panel.cfg.sample");
    ASSERT_TRUE(sample);
    std::map<std::string, std::array<int, 4>> placed;
    std::string line;
    while (std::getline(sample, line)) {
        if (line.rfind("gauge", 0) != 0)
            continue;
        const auto bang = line.find('!');
        // The search starts at the '!', so the name ends at the first comma after it. A line
        // ending in "!AP, 0, 35, 250, 77" gives the key "AP" and the box {0, 35, 250, 77}.
        const auto comma = line.find(',', bang);
        std::array<int, 4> box{};
        std::istringstream numbers(line.substr(comma + 1));
        char separator = 0;
        numbers >> box[0] >> separator >> box[1] >> separator >> box[2] >> separator >> box[3];
        placed[line.substr(bang + 1, comma - bang - 1)] = box;
    }
    const StackLayout layout = stack_layout(runner_->panel(), *bitmaps_);
    ASSERT_EQ(layout.placements.size(), 8u);
    // Eight distinct names in the sample and eight placements in the layout: with each placement
    // found below, neither side can hold a gauge the other lacks.
    EXPECT_EQ(placed.size(), 8u);
    for (const Placement& place : layout.placements) {
        SCOPED_TRACE(place.gauge);
        const GaugeInstance* gauge = runner_->panel().find_gauge(place.gauge);
        ASSERT_NE(gauge, nullptr);
        const Size size = gauge_size(*gauge, *bitmaps_);
        // For a name the sample lacks, operator[] adds a box of four zeros, so the comparison
        // fails and prints both boxes.
        EXPECT_EQ(placed[place.gauge], (std::array<int, 4>{place.x, place.y, size.width, size.height}));
    }
}

}  // namespace
}  // namespace vindrel::host
