/*
 * Gathers batches from many request threads into shared transactions run by one background thread.
 * Submit queues an item holding the batch and a promise, wakes Run and blocks on the matching
 * future; Run takes a group of items, appends them with the mutex released and fulfils each
 * promise. The queue, its event count and the stop flag are touched only under the mutex.
 */
#include "collector/IntakeWriter.h"

#include "engine/base/Log.h"

namespace collector {

namespace {
// A transaction takes at most this many events, so that the first requests of a long queue are
// answered without waiting for the whole queue.
constexpr std::size_t kEventsPerTransaction = 20000;
} // namespace

// The thread is the last member, so everything Run uses is already built when it starts.
IntakeWriter::IntakeWriter(EventStore& store, std::size_t maxWaitingEvents)
    : _store(store), _maxWaitingEvents(maxWaitingEvents), _thread([this] { Run(); }) {}

// Run leaves only once the queue is empty, so the join waits until each queued batch has been
// answered.
IntakeWriter::~IntakeWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

IntakeWriter::Answer IntakeWriter::Submit(IntakeBatch batch, std::chrono::milliseconds timeout) {
    const std::size_t size = batch.events.size() + batch.pings.size();
    auto item = std::make_unique<Item>();
    item->batch = std::move(batch);
    // Taken before the item is queued: from then on the writer owns it and may answer and destroy
    // it.
    std::future<Answer> answer = item->answer.get_future();
    {
        std::lock_guard lock(_mutex);
        // A batch larger than the whole allowance is still taken when nothing else waits.
        if (_stopping || (_waitingEvents > 0 && _waitingEvents + size > _maxWaitingEvents)) {
            return {Status::Overloaded, {}};
        }
        _waitingEvents += size;
        _queue.push_back(std::move(item));
    }
    _wake.notify_one();
    if (answer.wait_for(timeout) != std::future_status::ready) {
        return {Status::Overloaded, {}};
    }
    return answer.get();
}

std::size_t IntakeWriter::WaitingEvents() {
    std::lock_guard lock(_mutex);
    return _waitingEvents;
}

void IntakeWriter::Run() {
    std::vector<std::unique_ptr<Item>> taken;
    std::vector<const IntakeBatch*> batches;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) {
                return;
            }
            std::size_t events = 0;
            // The limit is checked before a batch is added, so the last one may pass it: two
            // batches of 15000 go together as 30000.
            while (!_queue.empty() && (taken.empty() || events < kEventsPerTransaction)) {
                const IntakeBatch& b = _queue.front()->batch;
                events += b.events.size() + b.pings.size();
                taken.push_back(std::move(_queue.front()));
                _queue.pop_front();
            }
            _waitingEvents -= events;
        }
        // The mutex is free from here on, so requests can queue while the store works. The
        // pointers refer to items that `taken` keeps alive.
        batches.clear();
        for (const auto& item : taken) {
            batches.push_back(&item->batch);
        }
        try {
            const std::vector<AppendOutcome> outcomes = _store.Append(batches);
            for (std::size_t i = 0; i < taken.size(); ++i) {
                taken[i]->answer.set_value({Status::Stored, outcomes[i]});
            }
        } catch (const StoreError& e) {
            engine::Log::Error(std::string("[Collector] the store refused ") + std::to_string(taken.size()) +
                               " batches: " + e.what());
            for (auto& item : taken) {
                item->answer.set_value({Status::StoreFailed, {}});
            }
        }
        taken.clear();
    }
}

} // namespace collector
