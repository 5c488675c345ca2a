/*
 * Asks the sound server once for its sources and sinks, turning a private single-threaded mainloop
 * by hand until both answers arrive or a two-second deadline passes. takeSource keeps capture
 * devices and skips monitor sources, while takeSink adds each sink's monitor under the sink's
 * description, so each monitor appears once, named after its output. Both callbacks count down the
 * shared pendingLists, which tells the loop when both lists are complete.
 */
#include "devices/SoundInputs.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

namespace {

constexpr auto answerTime = std::chrono::seconds(2);

struct Listing {
    std::vector<SoundInput> devices;
    std::vector<SoundInput> monitors;
    // One for the source list and one for the sink list.
    int pendingLists = 2;
};

QString described(const char *description, const char *name)
{
    // Falls back to the server's name when the description is null or empty.
    return QString::fromUtf8(description && *description ? description : name);
}

void takeSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    // Any nonzero eol ends the list, an error as well as the normal end, and it carries no info to
    // read.
    if (eol) {
        --listing->pendingLists;
        return;
    }
    // Monitors are listed with their outputs, under the output's description.
    if (info->monitor_of_sink == PA_INVALID_INDEX)
        listing->devices.push_back({described(info->description, info->name), QByteArray(info->name)});
}

void takeSink(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *listing = static_cast<Listing *>(data);
    if (eol) {
        --listing->pendingLists;
        return;
    }
    if (info->monitor_source_name && *info->monitor_source_name)
        listing->monitors.push_back({QStringLiteral("Sound Playing on ") + described(info->description, info->name),
                                     QByteArray(info->monitor_source_name)});
}

struct MainloopFree {
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};
struct ContextUnref {
    void operator()(pa_context *context) const
    {
        // unique_ptr calls this only for a non-null context; disconnect comes before the final
        // unref.
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

} // namespace

std::vector<SoundInput> listSoundInputs()
{
    // Declared before the context, so the context is released first and the loop freed after it.
    const std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    if (!loop)
        return {};
    const std::unique_ptr<pa_context, ContextUnref> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Sonoquill"));
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};

    // One deadline covers connecting and listing together, so a slow connect leaves less time for
    // the lists.
    const auto deadline = std::chrono::steady_clock::now() + answerTime;
    // Runs the loop until `done` or the deadline; false on the deadline or a failed connection.
    const auto runUntil = [&](const auto &done) {
        while (!done()) {
            const pa_context_state_t state = pa_context_get_state(context.get());
            if (!PA_CONTEXT_IS_GOOD(state))
                return false;
            // The poll timeout is the time left in microseconds, so no wait runs past the
            // deadline; with 1.5 s left it is 1500000.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(loop.get(), static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
                return false;
        }
        return true;
    };
    if (!runUntil([&] { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; }))
        return {};

    Listing listing;
    pa_operation *sources = pa_context_get_source_info_list(context.get(), takeSource, &listing);
    pa_operation *sinks = pa_context_get_sink_info_list(context.get(), takeSink, &listing);
    // Both requests are sent before the loop runs, so the server answers them in the same wait.
    const bool listed = sources && sinks && runUntil([&] { return listing.pendingLists == 0; });
    for (pa_operation *operation : {sources, sinks}) {
        if (operation) {
            // Cancelling stops any callback still due from writing into `listing` after it goes
            // out of scope.
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
    }
    if (!listed)
        return {};
    // Devices first, then monitors, each group in the order the server sent it.
    std::vector<SoundInput> inputs = std::move(listing.devices);
    inputs.insert(inputs.end(), listing.monitors.begin(), listing.monitors.end());
    return inputs;
}
