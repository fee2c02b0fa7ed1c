// Renders shared by their askers: one at a time in a slot, every asker who
// comes meanwhile told its result, the last result handed out at once for
// its version, slots apart from each other.
#include "host/serve/shared_renders.h"

#include <gtest/gtest.h>

#include <future>

namespace vindrel::host {
namespace {

using namespace std::chrono_literals;

// A paint that waits until let go, then gives `text`.
struct Latch {
    std::promise<void> go;
    // Must stay below go, since members are initialised in order and this one takes its future
    // from it. A shared future lets any number of paints wait on the one promise.
    std::shared_future<void> gone = go.get_future().share();
    SharedRenders::Paint paint(std::string text)
    {
        // Copies the future and the text into the paint, so the paint does not depend on the Latch
        // it was made from.
        return [gone = gone, text] {
            gone.wait();
            return RenderResult{std::make_shared<const std::string>(text), ""};
        };
    }
};

// Collects what askers were told, from the slot's thread.
struct Told {
    std::mutex mutex;
    std::vector<RenderResult> results;
    std::condition_variable changed;
    SharedRenders::Done done()
    {
        // The callback holds a pointer to this object, so a test has to wait for all its results
        // before the Told goes out of scope.
        return [this](const RenderResult& result) {
            std::lock_guard lock(mutex);
            results.push_back(result);
            changed.notify_all();
        };
    }
    bool wait_for(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // A result that came before the wait counts as well. The limit of five seconds turns an
        // asker who is never told into a failed test instead of a hang.
        return changed.wait_for(lock, 5s, [&] { return results.size() >= count; });
    }
};

TEST(SharedRenders, AskersWhileARenderRunsShareItsOneResult)
{
    SharedRenders renders(4);
    Latch latch;
    Told told;
    int prepared = 0;
    const auto prepare = [&] {
        ++prepared;
        return latch.paint("frame of version 1");
    };
    constexpr int askers = 6;
    // The versions asked for alternate 1, 2, 1, 2 while the latch holds the first render. An empty
    // return means that the answer comes later through done.
    for (int i = 0; i < askers; ++i)  // later versions too: the running render is theirs
        EXPECT_EQ(renders.ask(2, 1 + i % 2, prepare, told.done()), std::nullopt);
    // Checked before the latch is let go, so all six asks fell within the one render.
    EXPECT_EQ(prepared, 1) << "one render for all of them";
    latch.go.set_value();
    ASSERT_TRUE(told.wait_for(askers));
    // Read without the lock, since all six answers are in and no callback is left to run.
    // Comparing the shared pointers tests for the same object, not for equal text.
    for (const RenderResult& result : told.results)
        EXPECT_EQ(result.bytes, told.results.front().bytes) << "the same bytes, not a copy each";
    EXPECT_EQ(*told.results.front().bytes, "frame of version 1");
    EXPECT_EQ(renders.renders(), 1u);
}

TEST(SharedRenders, TheLastVersionIsHandedOutAtOnceAndANewOneRendersAgain)
{
    SharedRenders renders(2);
    Told told;
    int prepared = 0;
    const auto prepare_text = [&](std::string text) {
        // Each asker brings its own text, so the text received tells whose render produced it. The
        // counter is shared by reference.
        return [&prepared, text] {
            ++prepared;
            return SharedRenders::Paint([text] { return RenderResult{std::make_shared<const std::string>(text), ""}; });
        };
    };
    EXPECT_EQ(renders.ask(1, 7, prepare_text("seven"), told.done()), std::nullopt);
    ASSERT_TRUE(told.wait_for(1));
    // The answer is returned by ask itself and not through done, so told still holds one result
    // and the wait for two below really waits for "eight".
    const std::optional<RenderResult> again = renders.ask(1, 7, prepare_text("not drawn"), told.done());
    ASSERT_TRUE(again.has_value()) << "version 7 was drawn: at once";
    EXPECT_EQ(*again->bytes, "seven");
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(renders.ask(1, 8, prepare_text("eight"), told.done()), std::nullopt);
    ASSERT_TRUE(told.wait_for(2));
    EXPECT_EQ(*told.results.back().bytes, "eight");
    EXPECT_EQ(renders.renders(), 2u);
}

TEST(SharedRenders, ASlotRendersWhileAnotherWaits)
{
    SharedRenders renders(3);
    Latch stuck;
    Told slow, fast;
    // Asked first and held by the latch, so slot 1 is busy for as long as slot 2 is being tested.
    renders.ask(
        1, 1, [&] { return stuck.paint("slow"); }, slow.done());
    renders.ask(
        2, 1,
        [&] {
            return SharedRenders::Paint([] { return RenderResult{std::make_shared<const std::string>("fast"), ""}; });
        },
        fast.done());
    EXPECT_TRUE(fast.wait_for(1)) << "slot 2 is not held up by slot 1";
    EXPECT_TRUE(slow.results.empty());
    // Until this is set, the slow paint cannot end and no callback can touch slow, which is why
    // its results could be read without the lock above.
    stuck.go.set_value();
    EXPECT_TRUE(slow.wait_for(1));
}

TEST(SharedRenders, FailuresReachEveryAskerAndSlotsOutOfRangeFailAtOnce)
{
    SharedRenders renders(2);
    Latch latch;
    Told told;
    const auto failing = [&] {
        // The body only throws, so its return type is spelled out; it would otherwise be deduced
        // as void. Waiting first lets both asks join before the failure.
        return SharedRenders::Paint([gone = latch.gone]() -> RenderResult {
            gone.wait();
            throw std::runtime_error("out of memory");
        });
    };
    renders.ask(1, 1, failing, told.done());
    renders.ask(1, 1, failing, told.done());
    latch.go.set_value();
    ASSERT_TRUE(told.wait_for(2));
    for (const RenderResult& result : told.results) {
        EXPECT_EQ(result.bytes, nullptr);
        EXPECT_NE(result.error.find("out of memory"), std::string::npos) << result.error;
    }
    // Two slots are numbered 0 and 1, so 2 is the first one past the end. The refusal comes back
    // from ask at once, with null bytes.
    for (const int slot : {-1, 2, 99}) {
        const std::optional<RenderResult> refused = renders.ask(slot, 1, failing, told.done());
        ASSERT_TRUE(refused.has_value()) << slot;
        EXPECT_EQ(refused->bytes, nullptr);
    }
}

}  // namespace
}  // namespace vindrel::host
