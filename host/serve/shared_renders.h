// Pictures drawn off the lock and shared: for each slot (a frame's scale) at
// most one render runs at a time, on that slot's own thread, and every asker
// who comes while it runs gets its result; an asker for a version already
// drawn gets the last result at once. So a flood of askers costs one render
// per slot per version, and memory holds one result a slot.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vindrel::host {

struct RenderResult {
    std::shared_ptr<const std::string> bytes;  // null on failure
    std::string error;
};

class SharedRenders {
public:
    // Paints and encodes, on the slot's thread, outside any lock of the caller's.
    using Paint = std::function<RenderResult()>;
    // Told the result, on the slot's thread; it must not ask again from there.
    using Done = std::function<void(const RenderResult&)>;

    explicit SharedRenders(int slots);
    SharedRenders(const SharedRenders&) = delete;
    SharedRenders& operator=(const SharedRenders&) = delete;
    ~SharedRenders();  // lets running renders finish, drops the waiting askers

    // The result of `version` at `slot` at once if it is the last drawn;
    // otherwise nothing now and `done` later: with the running render's
    // result if one runs (whatever its version), else with a render of
    // `prepare()`, which is called here, under the caller's lock, and returns
    // what to paint outside it. A slot out of range fails at once.
    std::optional<RenderResult> ask(int slot, std::uint64_t version, const std::function<Paint()>& prepare, Done done);

    // How many renders ran, in all slots: what the sharing saves, for tests.
    std::uint64_t renders() const;

private:
    struct Slot {
        bool running = false;
        Paint paint;
        std::uint64_t version = 0;  // of the running render, then of `last`
        std::vector<Done> waiting;
        std::optional<RenderResult> last;
        std::uint64_t last_version = 0;
        std::condition_variable wake;
        std::thread thread;
    };
    void run(Slot& slot);

    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::uint64_t renders_ = 0;
    std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace vindrel::host
