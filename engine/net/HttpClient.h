#pragma once
// The engine's HTTP client. Requests run on one background worker thread (libcurl); their
// completions wait in a queue until the main thread calls DispatchCompletions(), which the runtime
// does once per frame between frames. A completion callback therefore always runs on the thread
// that dispatches, never on the worker.
//
// TLS peers and host names are always verified; every request has a connect and a total timeout
// and a cap on the response body. Only http and https URLs are accepted and redirects are not
// followed (a redirected request could carry its headers, keys among them, to another host).
// While the engine reports the internet as not reachable (engine::Application::InternetReachability(),
// `--offline`), every request fails at once as a network error, as it would on a device without a
// network, and nothing goes out. libcurl is opened and initialised by the worker when the first
// request starts it, so a run that sends nothing never loads curl and the first request costs the
// calling thread only the worker's start. Whatever ends the process (Shutdown, a return from main,
// exit) stops the worker first. Nothing here logs a URL, a header or a body.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::net {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in this order; besides them only Host and Content-Length go out. A name or value holding
    // a carriage return, a line feed or a NUL makes the request fail without being sent.
    std::vector<HttpHeader> headers;
    // Raw bytes of the body (POST only; GET sends none). May be empty.
    std::string body;
    std::chrono::milliseconds connectTimeout{10'000};
    // Whole request, connection included.
    std::chrono::milliseconds totalTimeout{30'000};
    // Bytes of response body kept; a longer body is cut there and the completion says so.
    std::size_t maxResponseBytes = 1u << 20;
};

struct HttpCompletion {
    // No complete HTTP answer: bad URL, DNS, connection refused, TLS failure, timeout, transfer cut.
    bool isNetworkError = false;
    // The request hit its connect or total timeout (isNetworkError is then set too).
    bool isTimeout = false;
    // An answer came whose status is not 2xx (redirects are not followed, so 3xx counts).
    bool isHttpError = false;
    // The body was longer than maxResponseBytes; `text` holds its first maxResponseBytes bytes.
    bool isBodyTruncated = false;
    // HTTP status of the answer; 0 when none came.
    long status = 0;
    // Why it failed, in general words (no host, URL or header); empty on success.
    std::string error;
    // The response body, also on HTTP errors.
    std::string text;
    // Seconds the server asked the client to wait (Retry-After, as seconds or as an HTTP date,
    // counted from the answer's arrival); absent when the answer had none or it did not parse.
    std::optional<double> retryAfterSeconds;

    bool IsSuccess() const { return !isNetworkError && !isHttpError && !isBodyTruncated; }
};

using HttpCallback = std::function<void(const HttpCompletion&)>;

// A request in flight: a slot index plus the slot's generation, so a handle kept after its request
// completed or was cancelled is refused instead of naming a later request.
struct RequestHandle {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 never names a request
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const RequestHandle&, const RequestHandle&) = default;
};

// At most this many requests are in flight at once; the pool never grows.
inline constexpr std::size_t kMaximumRequestsInFlight = 64;

// Queues a request; `onComplete` (may be empty) is called from DispatchCompletions once it has
// ended. Starts the worker on first use. A request that cannot even be queued (the pool is full, a
// header is unsafe) is logged and returns an invalid handle; so does one made without a network,
// unlogged; the failure completion is still delivered by the next DispatchCompletions, so callers
// have one path. A URL that is not http or https fails as a network error. Main thread only.
RequestHandle Send(HttpRequest request, HttpCallback onComplete);

// True while the request has not been delivered or cancelled; false for stale or invalid handles.
bool IsPending(RequestHandle handle);

// Abandons a pending request: the transfer is stopped and its callback never runs. Returns false
// (and does nothing) for a stale or invalid handle.
bool Cancel(RequestHandle handle);

// Calls the callbacks of every completion queued so far, in the order the requests ended, on the
// calling thread. Callbacks may send new requests; those are delivered by a later call. Main
// thread only.
void DispatchCompletions();

// Blocks until at least one completion waits for DispatchCompletions or `maxWait` has passed;
// returns whether one waits. For tools and tests that have no frame loop.
bool WaitForCompletion(std::chrono::milliseconds maxWait);

// Stops every transfer, drops undelivered completions without calling them, and joins the worker.
// Handles of the dropped requests become stale. A later Send starts a fresh worker.
void Shutdown();

} // namespace engine::net
