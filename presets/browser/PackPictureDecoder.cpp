#include "presets/browser/PackPictureDecoder.h"

#include "presets/PackPictureReader.h"
#include "presets/RegularFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <thread>

namespace plain_preset_manager::gui::presets
{
namespace
{
/** Decoder threads that were told to stop. Closing a browser never waits for the picture being
    decoded: its thread ends by itself and is joined later, at the latest when the library is
    unloaded (a thread must not outlive the code it runs). */
class RetiredThreads
{
public:
    static RetiredThreads& get()
    {
        static RetiredThreads threads;
        return threads;
    }

    void add (std::thread thread, std::shared_ptr<std::atomic<bool>> finished)
    {
        const std::lock_guard<std::mutex> guard (lock);
        threads.push_back ({ std::move (thread), std::move (finished) });
    }

    /** Joins the threads that have already ended. */
    void joinFinished()
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (auto it = threads.begin(); it != threads.end();)
        {
            if (it->finished->load (std::memory_order_acquire))
            {
                it->thread.join();
                it = threads.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    ~RetiredThreads()
    {
        for (auto& retired : threads)
            retired.thread.join();
    }

private:
    struct Retired
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex lock;
    std::vector<Retired> threads;
};
} // namespace

//==============================================================================
PackPictureDecoder::Inbox::Inbox (std::function<void()> onResults) : onResultsWaiting (std::move (onResults)) {}

std::vector<PackPictureDecoder::Result> PackPictureDecoder::Inbox::take()
{
    const std::lock_guard<std::mutex> guard (lock);
    notificationPosted = false;
    return std::exchange (results, {});
}

bool PackPictureDecoder::Inbox::waitUntilIdle (int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    return idle.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds), [this] { return outstanding == 0; });
}

void PackPictureDecoder::Inbox::close()
{
    const std::lock_guard<std::mutex> guard (lock);
    closed = true;
    results.clear();
}

bool PackPictureDecoder::Inbox::isClosed()
{
    const std::lock_guard<std::mutex> guard (lock);
    return closed;
}

void PackPictureDecoder::Inbox::submitted()
{
    const std::lock_guard<std::mutex> guard (lock);
    ++outstanding;
}

void PackPictureDecoder::Inbox::deliver (Result result, const std::shared_ptr<Inbox>& self)
{
    {
        // The browser is told while the lock is held: once close() has returned, nothing of this
        // inbox can still be on its way into the message queue, which goes when the framework shuts
        // down after the last browser.
        const std::lock_guard<std::mutex> guard (lock);
        --outstanding;
        if (! closed)
        {
            results.push_back (std::move (result));
            if (! std::exchange (notificationPosted, true))
                juce::MessageManager::callAsync ([self] { self->notifyOnMessageThread(); });
        }
    }
    idle.notify_all();
}

void PackPictureDecoder::Inbox::notifyOnMessageThread()
{
    // The browser closes its inbox on the message thread before it goes, so an open inbox here
    // still has its browser.
    if (! isClosed() && onResultsWaiting != nullptr)
        onResultsWaiting();
}

//==============================================================================
struct PackPictureDecoder::Shared
{
    struct Waiting
    {
        std::shared_ptr<Inbox> inbox;
        Job job;
    };

    void run()
    {
        for (;;)
        {
            Waiting next;
            {
                std::unique_lock<std::mutex> guard (lock);
                wake.wait (guard, [this] { return stopping || ! queue.empty(); });
                if (stopping)
                    break;
                next = std::move (queue.front());
                queue.pop_front();
            }

            auto result = next.inbox->isClosed() ? Result {} : decode (next.job);
            next.inbox->deliver (std::move (result), next.inbox);
        }

        // Jobs left behind belong to closed inboxes: nobody holds the decoder any more.
        const std::lock_guard<std::mutex> guard (lock);
        for (auto& waiting : queue)
            waiting.inbox->deliver ({}, waiting.inbox);
        queue.clear();
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Waiting> queue;
    bool stopping = false;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);
};

std::shared_ptr<PackPictureDecoder> PackPictureDecoder::acquire()
{
    static std::mutex lock;
    static std::weak_ptr<PackPictureDecoder> running;

    const std::lock_guard<std::mutex> guard (lock);
    if (auto decoder = running.lock())
        return decoder;

    RetiredThreads::get().joinFinished();
    std::shared_ptr<PackPictureDecoder> decoder (new PackPictureDecoder());
    running = decoder;
    return decoder;
}

PackPictureDecoder::PackPictureDecoder() : shared (std::make_shared<Shared>())
{
    // The thread keeps the shared state alive for as long as it runs.
    shared->thread = std::thread ([state = shared, finished = shared->finished]
    {
        juce::Thread::setCurrentThreadName ("Pack pictures");
        state->run();
        finished->store (true, std::memory_order_release);
    });
}

PackPictureDecoder::~PackPictureDecoder()
{
    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        shared->stopping = true;
    }
    shared->wake.notify_all();
    RetiredThreads::get().add (std::move (shared->thread), shared->finished);
}

void PackPictureDecoder::submit (const std::shared_ptr<Inbox>& inbox, Job job)
{
    inbox->submitted();
    {
        const std::lock_guard<std::mutex> guard (shared->lock);
        shared->queue.push_back ({ inbox, std::move (job) });
    }
    shared->wake.notify_one();
}

PackPictureDecoder::Result PackPictureDecoder::decode (const Job& job)
{
    using Reader = plain_preset_manager::presets::PackPictureReader;

    Result result;
    result.path = job.file.getFullPathName();
    result.version = job.version;

    const auto bytes = plain_preset_manager::presets::RegularFile::read (job.file, Reader::largestFileBytes);
    const auto header = bytes ? Reader::readHeader (bytes->getData(), bytes->getSize()) : std::nullopt;
    if (! header)
        return result;

    // What each asked placement keeps of the picture, in the picture's own pixels.
    const juce::Point<int> pictureSize { header->width, header->height };
    std::array<juce::Rectangle<int>, placementCount> parts;
    std::array<juce::Point<int>, placementCount> sizes;
    auto shrink = 8;
    for (size_t i = 0; i < placementCount; ++i)
    {
        const auto area = job.areas[i];
        if (area.x <= 0 || area.y <= 0)
            continue;

        const auto placement = static_cast<Placement> (i);
        parts[i] = picture_scaling::visiblePart (pictureSize, area, placement);
        sizes[i] = picture_scaling::keptSize (pictureSize, area, placement);

        // A JPEG decoded smaller costs a fraction of the time, but the decoder's averaging comes
        // before the box filter that makes what is kept and widens it: decoded at least eight
        // times as large as what is kept, it widens it by an eighth at most.
        while (shrink > 1 && (parts[i].getWidth() / shrink < 8 * sizes[i].x || parts[i].getHeight() / shrink < 8 * sizes[i].y))
            shrink /= 2;
    }

    const auto picture = Reader::decode (bytes->getData(), bytes->getSize(), header->format == Reader::Format::jpeg ? shrink : 1);
    if (! picture.isValid())
        return result;

    result.readable = true;
    result.pictureSize = pictureSize;
    const auto decodedScale = juce::AffineTransform::scale ((float) picture.getWidth() / (float) pictureSize.x,
                                                            (float) picture.getHeight() / (float) pictureSize.y);
    for (size_t i = 0; i < placementCount; ++i)
        if (! parts[i].isEmpty())
            result.kept[i] = picture_scaling::scaleDown (picture, parts[i].toFloat().transformedBy (decodedScale).getSmallestIntegerContainer(), sizes[i]);

    return result;
}
} // namespace plain_preset_manager::gui::presets
