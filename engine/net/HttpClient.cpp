// The HTTP client on a libcurl multi handle driven by one worker thread.
//
// [SECTION] Shared state: what the main thread and the worker exchange, under one mutex
// [SECTION] Worker: curl set-up of a job, its callbacks and the completion it turns into
// [SECTION] Main thread: slots, Send, Cancel, DispatchCompletions, Shutdown
//
// Threads: slots and callbacks belong to the main thread only; a Job belongs to whoever holds it
// (the submission queue, then the worker). The worker never calls user code.

#include "engine/net/HttpClient.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/net/RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace engine::net {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared state
// ---------------------------------------------------------------------------------------------

uint64_t PackId(uint32_t index, uint32_t generation) {
    return (static_cast<uint64_t>(generation) << 32) | index;
}
uint32_t IdIndex(uint64_t id) {
    return static_cast<uint32_t>(id & 0xffffffffu);
}
uint32_t IdGeneration(uint64_t id) {
    return static_cast<uint32_t>(id >> 32);
}

// One request on its way through the worker. Owns its curl handles; the body and header texts
// stay alive here for as long as curl reads them.
struct Job {
    uint64_t id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    CURLM* multi = nullptr; // set while the easy handle is added to it
    curl_slist* headerList = nullptr;
    std::string response;
    bool truncated = false;
    std::optional<double> retryAfterSeconds;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (multi != nullptr && easy != nullptr) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
    }
};

struct Delivery {
    uint64_t id = 0;
    HttpCompletion completion;
};

// A request refused before it reached the worker; delivered by the next dispatch.
struct EarlyFailure {
    HttpCallback callback;
    HttpCompletion completion;
};

struct Slot {
    uint32_t generation = 1;
    bool pending = false;
    HttpCallback callback;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Worker
// ---------------------------------------------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const size_t length = size * count;
    const size_t room = job.request.maxResponseBytes - job.response.size();
    if (length > room) {
        job.response.append(data, room);
        job.truncated = true;
        return 0; // fewer bytes than offered: curl stops the transfer with a write error
    }
    job.response.append(data, length);
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a 100 Continue, say): headers of earlier answers do not count.
        job.retryAfterSeconds.reset();
        return length;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoreCase(line.substr(0, colon), "Retry-After")) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
            value.remove_suffix(1);
        }
        job.retryAfterSeconds = ParseRetryAfter(value, std::time(nullptr));
    }
    return length;
}

bool HasHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return EqualsIgnoreCase(h.name, name); });
}

// Prepares the easy handle of a job; false when curl refused an option.
bool ConfigureJob(Job& job) {
    job.easy = curl_easy_init();
    if (job.easy == nullptr) {
        return false;
    }
    const HttpRequest& r = job.request;
    for (const HttpHeader& h : r.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        job.headerList = curl_slist_append(job.headerList, line.c_str());
    }
    // Headers curl would add on its own are switched off so that only the caller's go out (besides
    // Host and Content-Length). "Expect:" also saves the 100-continue round trip on larger bodies.
    job.headerList = curl_slist_append(job.headerList, "Accept:");
    if (r.method == HttpMethod::Post) {
        job.headerList = curl_slist_append(job.headerList, "Expect:");
        if (!HasHeader(r.headers, "Content-Type")) {
            job.headerList = curl_slist_append(job.headerList, "Content-Type:");
        }
    }

    CURL* e = job.easy;
    bool ok = true;
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    // Loopback never goes through a proxy the environment may name.
    set(curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1"));
    set(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count())));
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.totalTimeout.count())));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &job));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &job));
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList));
    if (r.method == HttpMethod::Post) {
        set(curl_easy_setopt(e, CURLOPT_POST, 1L));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())));
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data()));
    } else {
        set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
    }
    return ok;
}

HttpCompletion FinishJob(Job& job, CURLcode result) {
    HttpCompletion c;
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    c.status = status;
    c.text = std::move(job.response);
    c.retryAfterSeconds = job.retryAfterSeconds;
    if (job.truncated) {
        c.isBodyTruncated = true;
        c.error = "response body longer than " + std::to_string(job.request.maxResponseBytes) + " bytes";
    } else if (result != CURLE_OK) {
        c.isNetworkError = true;
        c.isTimeout = result == CURLE_OPERATION_TIMEDOUT;
        // curl's general text for the code; its detailed message would name the host.
        c.error = curl_easy_strerror(result);
    }
    if (!c.isNetworkError && (status < 200 || status >= 300)) {
        c.isHttpError = true;
        if (c.error.empty()) {
            c.error = "HTTP " + std::to_string(status);
        }
    }
    return c;
}

HttpCompletion Failure(std::string error) {
    HttpCompletion c;
    c.isNetworkError = true;
    c.error = std::move(error);
    return c;
}

// Why a header may not be sent, or empty. Line breaks would let a value start a header of its own.
std::string CheckHeaders(const std::vector<HttpHeader>& headers) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const HttpHeader& h = headers[i];
        const auto unsafe = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        if (h.name.empty() || h.name.find(':') != std::string::npos ||
            std::any_of(h.name.begin(), h.name.end(), unsafe) ||
            std::any_of(h.value.begin(), h.value.end(), unsafe)) {
            return "header " + std::to_string(i + 1) + " has an empty name or a line break, colon or NUL";
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Main thread
// ---------------------------------------------------------------------------------------------

class Client {
public:
    Client() = default;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    RequestHandle Send(HttpRequest request, HttpCallback onComplete) {
        if (const std::string problem = CheckHeaders(request.headers); !problem.empty()) {
            Log::Warning("[Http] request refused: " + problem);
            _early.push_back({std::move(onComplete), Failure("request refused: " + problem)});
            return {};
        }
        if (Application::InternetReachability() == NetworkReachability::NotReachable) {
            // As on a device without a network: the request fails at once, and curl is never loaded
            // for it. Not logged: a run without a network would say so at every ping.
            _early.push_back({std::move(onComplete), Failure("the network is not reachable")});
            return {};
        }
        const auto free =
            std::find_if(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.pending; });
        if (free == _slots.end()) {
            Log::Warning("[Http] request refused: " + std::to_string(kMaximumRequestsInFlight) +
                         " requests are already in flight");
            _early.push_back({std::move(onComplete), Failure("too many requests in flight")});
            return {};
        }
        const auto index = static_cast<uint32_t>(free - _slots.begin());
        free->pending = true;
        free->callback = std::move(onComplete);

        auto job = std::make_unique<Job>();
        job->id = PackId(index, free->generation);
        job->request = std::move(request);
        StartWorker();
        {
            std::lock_guard lock(_mutex);
            _submitted.push_back(std::move(job));
            WakeWorker();
        }
        return {index, free->generation};
    }

    bool IsPending(RequestHandle h) const {
        return h.IsValid() && h.index < _slots.size() && _slots[h.index].generation == h.generation &&
               _slots[h.index].pending;
    }

    bool Cancel(RequestHandle h) {
        if (!IsPending(h)) {
            return false;
        }
        Release(_slots[h.index]);
        {
            std::lock_guard lock(_mutex);
            _cancelled.push_back(PackId(h.index, h.generation));
            WakeWorker();
        }
        return true;
    }

    void Dispatch() {
        // Most frames have nothing to deliver; an empty queue of our own would still allocate.
        if (_early.empty()) {
            std::lock_guard lock(_mutex);
            if (_completions.empty()) {
                return;
            }
        }
        std::vector<EarlyFailure> early;
        early.swap(_early);
        std::deque<Delivery> ready;
        {
            std::lock_guard lock(_mutex);
            ready.swap(_completions);
        }
        for (EarlyFailure& f : early) {
            if (f.callback) {
                f.callback(f.completion);
            }
        }
        while (!ready.empty()) {
            Delivery d = std::move(ready.front());
            ready.pop_front();
            Slot& slot = _slots[IdIndex(d.id)];
            if (slot.generation != IdGeneration(d.id) || !slot.pending) {
                continue; // cancelled after the worker had finished it
            }
            HttpCallback callback = std::move(slot.callback);
            Release(slot);
            if (!callback) {
                continue;
            }
            try {
                callback(d.completion);
            } catch (...) {
                // The other completions are not lost: they go back to the front of the queue.
                std::lock_guard lock(_mutex);
                _completions.insert(_completions.begin(), std::make_move_iterator(ready.begin()),
                                    std::make_move_iterator(ready.end()));
                throw;
            }
        }
    }

    bool WaitForCompletion(std::chrono::milliseconds maxWait) {
        if (!_early.empty()) {
            return true;
        }
        std::unique_lock lock(_mutex);
        return _completionReady.wait_for(lock, maxWait, [this] { return !_completions.empty(); });
    }

    void Shutdown() {
        if (_worker.joinable()) {
            {
                std::lock_guard lock(_mutex);
                _stopping = true;
                WakeWorker();
            }
            // Also waits for a worker still opening curl: nothing of it runs past this line.
            _worker.join();
        }
        {
            std::lock_guard lock(_mutex);
            _stopping = false;
            _submitted.clear();
            _cancelled.clear();
            _completions.clear();
        }
        _early.clear();
        for (Slot& slot : _slots) {
            if (slot.pending) {
                Release(slot);
            }
        }
    }

private:
    static void Release(Slot& slot) {
        slot.pending = false;
        slot.callback = nullptr;
        if (++slot.generation == 0) {
            slot.generation = 1;
        }
    }

    // Opening curl and the seventy libraries it brings and initialising it take milliseconds: the
    // worker does it, so the first request costs the main thread only the thread's start.
    void StartWorker() {
        if (_worker.joinable()) {
            return;
        }
        // Once per process, before the first worker exists: whatever ends the process stops the
        // worker before the libraries' own destructors run (they come last, at the loader's exit),
        // also when it ends while the worker is still opening curl.
        static std::once_flag exitHandler;
        std::call_once(exitHandler, [] { std::atexit(StopAtExit); });
        _worker = std::thread([this] { Run(); });
    }

    // Under _mutex, so that the worker cannot destroy the handle meanwhile. A worker that has not
    // made its multi handle yet takes what is queued when it starts.
    void WakeWorker() {
        if (_multi != nullptr) {
            curl_multi_wakeup(_multi);
        }
    }

    static void StopAtExit();

    // On the worker, before its first transfer.
    static void InitialiseCurl() {
        static std::once_flag curlReady;
        std::call_once(curlReady, [] {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            // A TLS library may register its clean-up at exit inside curl_global_init (OpenSSL is
            // told not to: CurlFunctions.cpp). Exit handlers run in the reverse order of their
            // registration, so this one, registered after it, stops the worker before such a
            // clean-up could run under a transfer.
            std::atexit(StopAtExit);
        });
    }

    void Deliver(uint64_t id, HttpCompletion completion) {
        {
            std::lock_guard lock(_mutex);
            _completions.push_back({id, std::move(completion)});
        }
        _completionReady.notify_all();
    }

    // The worker's loop: take new and cancelled requests, drive the transfers, hand over what ended.
    void Run() {
        InitialiseCurl();
        CURLM* const multi = curl_multi_init();
        {
            std::lock_guard lock(_mutex);
            _multi = multi;
        }
        std::vector<std::unique_ptr<Job>> running;
        for (;;) {
            std::vector<std::unique_ptr<Job>> added;
            std::vector<uint64_t> cancelled;
            {
                std::lock_guard lock(_mutex);
                if (_stopping) {
                    break;
                }
                added.swap(_submitted);
                cancelled.swap(_cancelled);
            }
            for (std::unique_ptr<Job>& job : added) {
                if (!ConfigureJob(*job) || curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
                    Deliver(job->id, Failure("the request could not be set up"));
                    continue;
                }
                job->multi = multi;
                running.push_back(std::move(job));
            }
            for (uint64_t id : cancelled) {
                std::erase_if(running, [id](const std::unique_ptr<Job>& j) { return j->id == id; });
            }

            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                const CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                const auto it =
                    std::find_if(running.begin(), running.end(),
                                 [easy](const std::unique_ptr<Job>& j) { return j->easy == easy; });
                if (it == running.end()) {
                    continue;
                }
                HttpCompletion completion = FinishJob(**it, result);
                const uint64_t id = (*it)->id;
                running.erase(it);
                Deliver(id, std::move(completion));
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        running.clear(); // stops every transfer still going
        {
            std::lock_guard lock(_mutex);
            _multi = nullptr;
        }
        curl_multi_cleanup(multi);
    }

    // Main thread only.
    std::array<Slot, kMaximumRequestsInFlight> _slots{};
    std::vector<EarlyFailure> _early;

    // Shared with the worker, under _mutex.
    std::mutex _mutex;
    std::condition_variable _completionReady;
    std::vector<std::unique_ptr<Job>> _submitted;
    std::vector<uint64_t> _cancelled;
    std::deque<Delivery> _completions;
    bool _stopping = false;

    CURLM* _multi = nullptr; // the worker's, made and destroyed by it; others only wake it

    std::thread _worker;
};

Client& TheClient() {
    // Never destroyed: the exit handlers above stop the worker, and a destructor could run before
    // one of them.
    static Client* const client = new Client();
    return *client;
}

void Client::StopAtExit() {
    TheClient().Shutdown();
}

} // namespace

RequestHandle Send(HttpRequest request, HttpCallback onComplete) {
    return TheClient().Send(std::move(request), std::move(onComplete));
}

bool IsPending(RequestHandle handle) {
    return TheClient().IsPending(handle);
}

bool Cancel(RequestHandle handle) {
    return TheClient().Cancel(handle);
}

void DispatchCompletions() {
    TheClient().Dispatch();
}

bool WaitForCompletion(std::chrono::milliseconds maxWait) {
    return TheClient().WaitForCompletion(maxWait);
}

void Shutdown() {
    TheClient().Shutdown();
}

} // namespace engine::net
