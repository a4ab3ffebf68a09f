#pragma once
// The one thread that writes to the store. Requests hand their batch over and wait; the writer
// takes every batch waiting at that moment and stores them in one transaction (one commit, one
// disk sync for many requests), then answers each. A request is told its batch was taken only
// after the commit, so a collector killed at any moment has lost nothing it acknowledged.
// When more events wait than the writer may hold, new batches are turned away at once (the
// server then answers 503 with Retry-After and the kit sends them again later).

#include "collector/EventStore.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace collector {

class IntakeWriter {
public:
    enum class Status { Stored, Overloaded, StoreFailed };
    struct Answer {
        Status status = Status::Stored;
        AppendOutcome outcome;
    };

    // `maxWaitingEvents`: events that may wait for the writer before batches are turned away.
    IntakeWriter(EventStore& store, std::size_t maxWaitingEvents);
    ~IntakeWriter();
    IntakeWriter(const IntakeWriter&) = delete;
    IntakeWriter& operator=(const IntakeWriter&) = delete;

    // Stores the batch; waits at most `timeout` for the commit (then Overloaded: the batch may
    // still be stored, and storing it again when the kit repeats it changes nothing).
    Answer Submit(IntakeBatch batch, std::chrono::milliseconds timeout);

    // Events and pings handed over and not yet taken into a transaction.
    std::size_t WaitingEvents();

private:
    struct Item {
        IntakeBatch batch;
        std::promise<Answer> answer;
    };

    void Run();

    EventStore& _store;
    const std::size_t _maxWaitingEvents;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::unique_ptr<Item>> _queue;
    std::size_t _waitingEvents = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace collector
