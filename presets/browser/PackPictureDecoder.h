#pragma once

#include "presets/browser/PictureScaling.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plain_preset_manager::gui::presets
{
/** The one thread of a process that reads, decodes and scales pack pictures for every open browser,
    so no browser ever does that work on the message thread. It runs while some browser holds it.
    Each browser has an Inbox for its results; once the browser closes its inbox, its pictures
    still waiting are skipped and a picture being decoded is dropped when done. */
class PackPictureDecoder
{
public:
    using Placement = picture_scaling::Placement;
    static constexpr size_t placementCount = 2;

    /** A picture to decode, and for each placement the area (device pixels) to keep it for; an
        empty area asks for nothing. */
    struct Job
    {
        juce::File file;
        int version = 0;
        std::array<juce::Point<int>, placementCount> areas;
    };

    /** What came of a job: the picture's own size and one kept image per asked placement, or
        readable false when the file gave no picture. */
    struct Result
    {
        juce::String path;
        int version = 0;
        bool readable = false;
        juce::Point<int> pictureSize;
        std::array<juce::Image, placementCount> kept;
    };

    /** One browser's results. The decoder thread adds to it; the browser takes them on the message
        thread, where it is told of new ones through the function it gave. */
    class Inbox
    {
    public:
        explicit Inbox (std::function<void()> onResultsWaiting);

        /** Results ready now (message thread). */
        std::vector<Result> take();

        /** Blocks until no job of this inbox is waiting or running; false after the time-out. */
        bool waitUntilIdle (int timeoutMilliseconds);

        /** Drops every job still waiting and every later result. */
        void close();

    private:
        friend class PackPictureDecoder;
        bool isClosed();
        void submitted();
        /** Adds a result unless the inbox is closed, and tells the browser when no notification
            is on its way yet. */
        void deliver (Result result, const std::shared_ptr<Inbox>& self);
        void notifyOnMessageThread();

        std::mutex lock;
        std::condition_variable idle;
        std::vector<Result> results;
        int outstanding = 0;
        bool closed = false;
        bool notificationPosted = false;
        const std::function<void()> onResultsWaiting;
    };

    /** The process's decoder, started when nobody held it. */
    static std::shared_ptr<PackPictureDecoder> acquire();

    ~PackPictureDecoder();

    void submit (const std::shared_ptr<Inbox>& inbox, Job job);

    /** Reads, decodes and scales one picture as the thread does (any thread). */
    static Result decode (const Job& job);

private:
    struct Shared;
    PackPictureDecoder();

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (PackPictureDecoder)
};
} // namespace plain_preset_manager::gui::presets
