#pragma once
// The kit's HTTP queries to the maker's backend, as staged routines that the caller starts on a
// component: the request runs in the background (engine/net) and the routine resumes on the main
// thread once it has completed. Stopping the routine early abandons the request.
//
// Every query carries these headers, in this order (AddCustomHeaders):
//   Content-Type: application/json
//   X-Device-Type: android
//   X-App-Version: <the application's version>
//   X-App-Key: <xAppKey>
//   User-Agent: <application identifier>-android-<application version>
// Nothing here logs a URL, a header or a body.

#include "telemetry/Result.h"

#include "engine/net/HttpClient.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <memory>
#include <string>

namespace telemetry {

class Query {
public:
    using ResultCallback = std::function<void(const Result&)>;
    // Called with the ready request before it is sent: more headers, or other timeouts.
    using CustomHeadersCallback = std::function<void(engine::net::HttpRequest&)>;
    // The completion itself (status, Retry-After), for callers that judge more than success.
    using CompletionCallback = std::function<void(const engine::net::HttpCompletion&)>;

    // POST of `parameters` as the raw UTF-8 body (no byte-order mark). A network error or an HTTP
    // error status gives `callback` Result(false, error text), anything else Result(true, response
    // body). `completionCallback` is called as soon as the answer is handed to the main thread
    // (engine::net::DispatchCompletions), before the routine resumes, so that a caller that cannot
    // wait for another frame (the game quitting) still learns the outcome; `callback` is called
    // when the routine resumes. Every callback may be empty.
    static engine::Routine POST(std::string uri, std::string parameters, std::string xAppKey,
                                ResultCallback callback, CustomHeadersCallback customHeadersCallback,
                                CompletionCallback completionCallback = {});
    // GET of `uri` with the same headers. `customHeadersCallback` is not called; `callback` always is
    // (it must not be empty).
    static engine::Routine GET(std::string uri, std::string xAppKey, ResultCallback callback,
                               CustomHeadersCallback customHeadersCallback);

    static void AddCustomHeaders(engine::net::HttpRequest& request, const std::string& xAppKey);
    static const char* GetDeviceType() { return "android"; }
};

namespace detail {
// One request in flight for a routine: cancelled when the routine's frame goes away before the
// answer came, so that the callback never writes into a frame that no longer exists.
class QueryInFlight {
public:
    // `onComplete` (may be empty) is called with the completion when it is dispatched.
    explicit QueryInFlight(engine::net::HttpRequest request, engine::net::HttpCallback onComplete = {});
    ~QueryInFlight();
    QueryInFlight(const QueryInFlight&) = delete;
    QueryInFlight& operator=(const QueryInFlight&) = delete;
    bool IsDone() const { return _state->done; }
    const engine::net::HttpCompletion& Completion() const { return _state->completion; }

private:
    struct State {
        bool done = false;
        engine::net::HttpCompletion completion;
    };
    std::shared_ptr<State> _state;
    engine::net::RequestHandle _handle;
};
} // namespace detail

} // namespace telemetry
