/*
 * Hands each render from the asking thread to its slot's worker and the result back through
 * callbacks. One mutex guards the state of all slots; it is released while a worker paints or
 * calls back, so slots can draw in parallel. Destruction sets the stop flag, then wakes and joins
 * each worker.
 */
#include "host/serve/shared_renders.h"

#include <exception>

namespace vindrel::host {

SharedRenders::SharedRenders(int slots)
{
    for (int i = 0; i < slots; ++i)
        slots_.push_back(std::make_unique<Slot>());
    for (auto& slot : slots_)
        slot->thread = std::thread([this, s = slot.get()] { run(*s); });
}

SharedRenders::~SharedRenders()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (auto& slot : slots_) {
        slot->wake.notify_all();
        slot->thread.join();
    }
}

std::optional<RenderResult> SharedRenders::ask(int slot_index, std::uint64_t version,
                                               const std::function<Paint()>& prepare, Done done)
{
    if (slot_index < 0 || static_cast<std::size_t>(slot_index) >= slots_.size())
        return RenderResult{nullptr, "no such picture"};
    Slot& slot = *slots_[static_cast<std::size_t>(slot_index)];
    std::lock_guard lock(mutex_);
    if (stopping_)
        return RenderResult{nullptr, "the server is stopping"};
    // With 7 drawn and 8 running, an asker for 7 waits too and gets 8's picture.
    if (!slot.running && slot.last && slot.last_version == version)
        return slot.last;
    slot.waiting.push_back(std::move(done));
    if (slot.running)
        return std::nullopt;
    slot.paint = prepare();
    slot.version = version;
    // Set here, not by the worker, so an ask arriving before it wakes joins this render instead of
    // replacing its paint.
    slot.running = true;
    slot.wake.notify_all();
    return std::nullopt;
}

void SharedRenders::run(Slot& slot)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        slot.wake.wait(lock, [&] { return stopping_ || slot.paint != nullptr; });
        if (stopping_)
            return;
        Paint paint = std::move(slot.paint);
        // A moved-from std::function has an unspecified value; without this the wait could pass
        // again with no new work.
        slot.paint = nullptr;
        lock.unlock();
        RenderResult result;
        try {
            result = paint();
        } catch (const std::exception& e) {
            result = {nullptr, std::string("cannot draw the picture: ") + e.what()};
        }
        paint = nullptr;  // what it held goes now, not at the next render
        lock.lock();
        ++renders_;
        // Failures are kept too: asking again for that version returns the error without a retry.
        slot.last = result;
        slot.last_version = slot.version;
        std::vector<Done> waiting;
        // Emptied under the same lock that clears running, so no asker is left behind.
        waiting.swap(slot.waiting);
        slot.running = false;
        lock.unlock();
        for (const Done& done : waiting)
            done(result);
        lock.lock();
    }
}

std::uint64_t SharedRenders::renders() const
{
    std::lock_guard lock(mutex_);
    return renders_;
}

}  // namespace vindrel::host
