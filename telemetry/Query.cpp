#include "telemetry/Query.h"

#include "engine/base/Application.h"

#include <memory>

namespace telemetry {

namespace detail {

QueryInFlight::QueryInFlight(engine::net::HttpRequest request, engine::net::HttpCallback onComplete)
    : _state(std::make_shared<State>()) {
    // The callback holds the state, not this object: it may run after a routine was stopped only if
    // Cancel failed, and then it writes into state nobody reads.
    _handle = engine::net::Send(std::move(request), [state = _state, onComplete = std::move(onComplete)](
                                                        const engine::net::HttpCompletion& c) {
        state->completion = c;
        state->done = true;
        if (onComplete) {
            onComplete(c);
        }
    });
}

QueryInFlight::~QueryInFlight() {
    if (!_state->done) {
        engine::net::Cancel(_handle);
    }
}

} // namespace detail

namespace {

Result ToResult(const engine::net::HttpCompletion& completion) {
    // A failure without error text gets one made from the status: status 503 with an empty error
    // gives "HTTP 503".
    if (completion.isNetworkError || completion.isHttpError) {
        std::string error = completion.error;
        if (error.empty()) {
            error = "HTTP " + std::to_string(completion.status);
        }
        return Result(false, std::move(error));
    }
    return Result(true, completion.text);
}

} // namespace

void Query::AddCustomHeaders(engine::net::HttpRequest& request, const std::string& xAppKey) {
    const std::string& version = engine::Application::Version();
    request.headers.push_back({"Content-Type", "application/json"});
    request.headers.push_back({"X-Device-Type", GetDeviceType()});
    request.headers.push_back({"X-App-Version", version});
    request.headers.push_back({"X-App-Key", xAppKey});
    request.headers.push_back(
        {"User-Agent", engine::Application::Identifier() + "-" + GetDeviceType() + "-" + version});
}

engine::Routine Query::POST(std::string uri, std::string parameters, std::string xAppKey,
                            ResultCallback callback, CustomHeadersCallback customHeadersCallback,
                            CompletionCallback completionCallback) {
    engine::net::HttpRequest request;
    request.method = engine::net::HttpMethod::Post;
    request.url = std::move(uri);
    request.body = std::move(parameters);
    AddCustomHeaders(request, xAppKey);
    if (customHeadersCallback) {
        customHeadersCallback(request);
    }
    detail::QueryInFlight query(std::move(request), std::move(completionCallback));
    co_await engine::WaitUntil([&query] { return query.IsDone(); });
    if (callback) {
        callback(ToResult(query.Completion()));
    }
}

engine::Routine Query::GET(std::string uri, std::string xAppKey, ResultCallback callback,
                           CustomHeadersCallback /*customHeadersCallback*/) {
    engine::net::HttpRequest request;
    request.method = engine::net::HttpMethod::Get;
    request.url = std::move(uri);
    AddCustomHeaders(request, xAppKey);
    detail::QueryInFlight query(std::move(request));
    co_await engine::WaitUntil([&query] { return query.IsDone(); });
    callback(ToResult(query.Completion()));
}

} // namespace telemetry
