/*
 * Exercises the HTTP client end to end against small local servers, and the Retry-After parser on
 * its own. Send hands a request to a worker thread and returns a handle; the result then waits
 * until DispatchCompletions runs the callback on the calling thread, and WaitForCompletion sleeps
 * until there is something to dispatch. A refused request gets an invalid handle, yet its callback
 * still receives a network error from the next dispatch. The client's state is shared by the whole
 * process, so each fixture test ends with Shutdown.
 */
#include "engine/net/HttpClient.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/net/LocalHttpServer.h"
#include "engine/net/RetryAfter.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace engine::net;
using testsupport::LocalHttpServer;
using testsupport::Reply;
using Headers = std::vector<std::pair<std::string, std::string>>;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Requests still pending are dropped without a callback, so none of them reaches the next test
    // or touches locals of the finished one.
    void TearDown() override { Shutdown(); }

    // Sends and dispatches until the completion arrived; fails the test if it never does.
    HttpCompletion SendAndWait(HttpRequest request) {
        std::optional<HttpCompletion> result;
        // The handle is not needed: a request refused by Send is also answered through the
        // dispatch below, so the loop serves both outcomes.
        Send(std::move(request), [&](const HttpCompletion& c) { result = c; });
        // 600 waits of 100 ms give a request about a minute before the test fails.
        for (int i = 0; i < 600 && !result; ++i) {
            WaitForCompletion(std::chrono::milliseconds(100));
            DispatchCompletions();
        }
        if (!result) {
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns one, so the failure is added by hand.
            ADD_FAILURE() << "no completion";
            return {};
        }
        return *result;
    }

    // Headers are appended in the order given, which the header test relies on when it compares
    // the whole list.
    static HttpRequest Post(std::string url, std::string body, const Headers& headers) {
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = std::move(url);
        r.body = std::move(body);
        for (const auto& [name, value] : headers) {
            r.headers.push_back({name, value});
        }
        return r;
    }

    // The method keeps its default, which the server must see as GET.
    static HttpRequest Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
};

} // namespace

TEST_F(HttpClientTest, PostSendsBodyBytesAndExactlyTheGivenHeadersInOrder) {
    struct Case {
        const char* what;
        std::string body;
        Headers headers;
    };
    // The first body holds a two-byte UTF-8 character and escaped quotes, so re-encoding or
    // cutting it on the way would break the byte comparison.
    const Case cases[] = {
        {"event batch",
         "{\"events\":[{\"event_type\":\"caf\xc3\xa9\",\"value\":\"say \\\"hi\\\"\"}]}",
         {{"Content-Type", "application/json"},
          {"X-Device-Type", "android"},
          {"X-App-Version", "1.2"},
          {"X-App-Key", "abc123"},
          {"User-Agent", "com.example.game-android-1.2"}}},
        // A bodiless POST with no Content-Type of its own: the transport must not add one.
        {"ping",
         "",
         {{"X-Installation-Id", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35"},
          {"X-Server-App-Key", "plays"},
          {"X-Device-Type", "android"},
          {"X-App-Version", "1.2"},
          {"X-Sdk-Version", "cpp-1.00.00"}}},
    };
    for (const Case& c : cases) {
        // Each case has its own server, so Requests() holds just the request of that case.
        LocalHttpServer server([](const auto&) { return Reply{200, {}, "ok"}; });
        const HttpCompletion done = SendAndWait(Post(server.Url("/ev"), c.body, c.headers));
        EXPECT_TRUE(done.IsSuccess()) << c.what << ": " << done.error;
        EXPECT_EQ(done.status, 200) << c.what;
        EXPECT_EQ(done.text, "ok") << c.what;

        const auto received = server.Requests();
        ASSERT_EQ(received.size(), 1u) << c.what;
        EXPECT_EQ(received[0].method, "POST") << c.what;
        EXPECT_EQ(received[0].target, "/ev") << c.what;
        EXPECT_EQ(received[0].body, c.body) << c.what;
        // The lists are compared as a whole: a missing, added, renamed or reordered header fails
        // the case.
        EXPECT_EQ(received[0].CallerHeaders(), c.headers) << c.what;
    }
}

TEST_F(HttpClientTest, GetReturnsTheResponseText) {
    // The reply repeats the target, which shows that the query string reached the server.
    LocalHttpServer server([](const auto& r) { return Reply{200, {}, "you asked " + r.target}; });
    const HttpCompletion done = SendAndWait(Get(server.Url("/status?x=1")));
    EXPECT_TRUE(done.IsSuccess()) << done.error;
    EXPECT_EQ(done.text, "you asked /status?x=1");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_TRUE(server.Requests()[0].body.empty());
}

TEST_F(HttpClientTest, StatusOutsideSuccessIsAnHttpErrorWithItsBodyAndRetryAfter) {
    struct Case {
        int status;
        Headers headers;
        bool httpError;
        std::optional<double> retryAfter;
    };
    // The 301 is reported as it is, not followed. Retry-After is read on a success too (204 gives
    // 3.0), a date in the past gives 0.0 and not a negative wait, and text that is neither number
    // nor date gives no value.
    const Case cases[] = {
        {200, {}, false, std::nullopt},
        {204, {{"Retry-After", "3"}}, false, 3.0},
        {301, {{"Location", "http://elsewhere.invalid/"}}, true, std::nullopt},
        {404, {}, true, std::nullopt},
        {429, {{"Retry-After", "7"}}, true, 7.0},
        {500, {}, true, std::nullopt},
        {503, {{"Retry-After", "Thu, 01 Jan 1970 00:00:00 GMT"}}, true, 0.0},
        {503, {{"Retry-After", "later"}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const auto&) {
            // A 204 reply has no body by the HTTP standard, so that case expects empty text.
            return Reply{c.status, c.headers, c.status == 204 ? "" : "body"};
        });
        const HttpCompletion done = SendAndWait(Post(server.Url("/ev"), "{}", {}));
        EXPECT_EQ(done.status, c.status);
        // An answer with any status means the network worked; the two error flags stay apart.
        EXPECT_FALSE(done.isNetworkError) << c.status;
        EXPECT_EQ(done.isHttpError, c.httpError) << c.status;
        EXPECT_EQ(done.IsSuccess(), !c.httpError) << c.status;
        EXPECT_EQ(done.text, c.status == 204 ? "" : "body") << c.status;
        EXPECT_EQ(done.retryAfterSeconds, c.retryAfter) << c.status;
        if (c.httpError) {
            EXPECT_EQ(done.error, "HTTP " + std::to_string(c.status));
        }
    }
}

TEST_F(HttpClientTest, HangingServerEndsInATimeout) {
    LocalHttpServer server([](const auto&) { return Reply::Hang(); });
    HttpRequest request = Get(server.Url("/slow"));
    // The server never answers, so this limit alone ends the request, well within the minute
    // SendAndWait allows.
    request.totalTimeout = std::chrono::milliseconds(300);
    const HttpCompletion done = SendAndWait(std::move(request));
    EXPECT_TRUE(done.isNetworkError);
    // A timeout is a kind of network error, so both flags are set; the status stays 0 because no
    // response came.
    EXPECT_TRUE(done.isTimeout);
    EXPECT_FALSE(done.isHttpError);
    EXPECT_EQ(done.status, 0);
    EXPECT_FALSE(done.error.empty());
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
    const testsupport::RefusedPort refused;
    const HttpCompletion done = SendAndWait(Post(refused.Url("/ev"), "{}", {}));
    EXPECT_TRUE(done.isNetworkError);
    // A refusal is known at once and must not be taken for a timeout.
    EXPECT_FALSE(done.isTimeout);
    EXPECT_FALSE(done.isHttpError);
    EXPECT_EQ(done.status, 0);
    EXPECT_FALSE(done.error.empty());
    EXPECT_EQ(done.error.find("127.0.0.1"), std::string::npos) << "error texts name no host";
}

// Without a network (the engine says so) a request fails at once and nothing reaches the server;
// with the network back the same request goes out.
TEST_F(HttpClientTest, WithoutANetworkNothingGoesOut) {
    LocalHttpServer server([](const auto&) { return Reply{200, {}, "ok"}; });
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    std::optional<HttpCompletion> offline;
    const RequestHandle handle =
        Send(Post(server.Url("/ping"), "", {}), [&](const HttpCompletion& c) { offline = c; });
    // The invalid handle tells the caller at once; the callback still gets its completion from the
    // dispatch below.
    EXPECT_FALSE(handle.IsValid());
    DispatchCompletions();
    // Reachability is shared by the whole process. It is restored before the first ASSERT, which
    // could leave the test early and keep later tests offline.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(offline.has_value()) << "delivered by the next dispatch";
    EXPECT_TRUE(offline->isNetworkError);
    EXPECT_EQ(offline->error, "the network is not reachable");
    EXPECT_TRUE(server.Requests().empty());

    EXPECT_EQ(SendAndWait(Post(server.Url("/ping"), "", {})).text, "ok");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    const HttpCompletion done = SendAndWait(Get("file:///etc/hostname"));
    EXPECT_TRUE(done.isNetworkError);
    // Empty text shows that nothing of the local file was read.
    EXPECT_TRUE(done.text.empty());
}

TEST_F(HttpClientTest, ResponseBodyIsCutAtTheCap) {
    struct Case {
        std::size_t bodySize;
        std::size_t cap;
        bool truncated;
    };
    // The cap is inclusive: 1000 bytes with a cap of 1000 pass whole, and one byte more is cut.
    // The last case, 3 MiB against 1 MiB, is a body far beyond the cap.
    const Case cases[] = {{1000, 1000, false}, {1001, 1000, true}, {3u << 20, 1u << 20, true}};
    for (const Case& c : cases) {
        std::string body(c.bodySize, 'x');
        for (std::size_t i = 0; i < body.size(); ++i) {
            // The repeating alphabet makes lost or swapped pieces visible: dropping 16384 bytes,
            // for instance, would shift the text by 4 letters, while a body of one letter would
            // look the same.
            body[i] = static_cast<char>('a' + i % 26);
        }
        LocalHttpServer server([&](const auto&) { return Reply{200, {}, body}; });
        HttpRequest request = Get(server.Url("/big"));
        request.maxResponseBytes = c.cap;
        const HttpCompletion done = SendAndWait(std::move(request));
        EXPECT_EQ(done.isBodyTruncated, c.truncated) << c.bodySize;
        // A cut body is no success even though the status is 200 and isHttpError stays false.
        EXPECT_EQ(done.IsSuccess(), !c.truncated) << c.bodySize;
        EXPECT_FALSE(done.isHttpError) << c.bodySize;
        EXPECT_EQ(done.text, body.substr(0, c.cap)) << c.bodySize;
    }
}

TEST_F(HttpClientTest, CompletionsArriveOnlyThroughDispatchOnTheDispatchingThread) {
    LocalHttpServer server([](const auto&) { return Reply{200, {}, "ok"}; });
    int calls = 0;
    std::thread::id calledOn;
    const RequestHandle handle = Send(Get(server.Url("/")), [&](const HttpCompletion&) {
        ++calls;
        calledOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(handle.IsValid());
    // Waiting returns true once a completion is ready, but does not run the callback.
    ASSERT_TRUE(WaitForCompletion(std::chrono::seconds(30)));
    EXPECT_EQ(calls, 0) << "the worker finished, but nothing is delivered before a dispatch";
    // A request counts as pending until its completion is delivered, not just until the transfer
    // ends.
    EXPECT_TRUE(IsPending(handle));

    DispatchCompletions();
    EXPECT_EQ(calls, 1);
    // The worker did the transfer, but the callback ran on this thread, so callbacks can use the
    // test's locals without a lock.
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_FALSE(IsPending(handle));
    DispatchCompletions();
    EXPECT_EQ(calls, 1) << "delivered once";
}

TEST_F(HttpClientTest, StaleAndCancelledHandlesAreRefused) {
    LocalHttpServer quick([](const auto&) { return Reply{200, {}, "ok"}; });
    LocalHttpServer hanging([](const auto&) { return Reply::Hang(); });

    int firstCalls = 0;
    const RequestHandle first = Send(Get(quick.Url("/")), [&](const HttpCompletion&) { ++firstCalls; });
    // The loop dispatches until the first request is delivered, which is what makes its handle
    // stale.
    for (int i = 0; i < 600 && firstCalls == 0; ++i) {
        WaitForCompletion(std::chrono::milliseconds(100));
        DispatchCompletions();
    }
    // The slot is free again; a new request may reuse it, but under another generation.
    int hangingCalls = 0;
    // The hanging server keeps this request in flight, so the checks below cannot race with its
    // completion.
    const RequestHandle second = Send(Get(hanging.Url("/")), [&](const HttpCompletion&) { ++hangingCalls; });
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsPending(first));
    EXPECT_FALSE(Cancel(first)) << "a stale handle does not cancel the request now in its slot";
    EXPECT_TRUE(IsPending(second));

    EXPECT_TRUE(Cancel(second));
    EXPECT_FALSE(IsPending(second));
    // Cancelling ends the handle's life, so a second try is refused just like a stale or a default
    // handle.
    EXPECT_FALSE(Cancel(second));
    EXPECT_FALSE(Cancel(RequestHandle{}));
    // The cancelled transfer stops; its callback never runs, even once the server gives up.
    hanging.Stop();
    // The result is ignored, since normally nothing arrives; the wait gives a wrongly kept
    // completion time to show up.
    WaitForCompletion(std::chrono::milliseconds(200));
    DispatchCompletions();
    EXPECT_EQ(hangingCalls, 0);
}

TEST_F(HttpClientTest, UnsafeHeaderIsRefusedBeforeSending) {
    LocalHttpServer server;
    // Capturing starts before Send, because the warning is logged inside that call.
    engine::ScopedLogCapture log;
    // The line break inside the value would end the header and start a second one, X-Injected, on
    // the wire.
    HttpRequest request = Post(server.Url("/ev"), "{}", {{"X-App-Key", "secret\r\nX-Injected: 1"}});
    std::optional<HttpCompletion> done;
    const RequestHandle handle = Send(std::move(request), [&](const HttpCompletion& c) { done = c; });
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(done) << "not called inside Send";
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "[Http] request refused"), 1);
    EXPECT_FALSE(log->Contains("secret")) << "header values are never logged";

    DispatchCompletions();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isNetworkError);
    // Checked after the dispatch, so the refusal is complete and still nothing has reached the
    // server.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, FullPoolRefusesTheNextRequest) {
    LocalHttpServer hanging([](const auto&) { return Reply::Hang(); });
    std::vector<RequestHandle> handles;
    // Hanging requests keep each slot taken, so the pool is exactly full after the loop. A null
    // callback is accepted.
    for (std::size_t i = 0; i < kMaximumRequestsInFlight; ++i) {
        handles.push_back(Send(Get(hanging.Url("/")), nullptr));
        ASSERT_TRUE(handles.back().IsValid());
    }
    engine::ScopedLogCapture log;
    bool refusedCalled = false;
    const RequestHandle refused = Send(Get(hanging.Url("/")), [&](const HttpCompletion& c) {
        refusedCalled = true;
        EXPECT_TRUE(c.isNetworkError);
    });
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "requests are already in flight"), 1);
    // The refused request is answered although all the accepted ones are still hanging.
    DispatchCompletions();
    EXPECT_TRUE(refusedCalled);

    // A cancelled slot can be used again at once.
    EXPECT_TRUE(Cancel(handles.front()));
    EXPECT_TRUE(Send(Get(hanging.Url("/")), nullptr).IsValid());
}

TEST_F(HttpClientTest, ShutdownDropsUndeliveredCompletionsAndTheClientStartsAgain) {
    LocalHttpServer hanging([](const auto&) { return Reply::Hang(); });
    int calls = 0;
    const RequestHandle handle = Send(Get(hanging.Url("/")), [&](const HttpCompletion&) { ++calls; });
    // Shutdown has to end a transfer whose server never answers, and it drops the request without
    // calling back.
    Shutdown();
    EXPECT_FALSE(IsPending(handle));
    DispatchCompletions();
    EXPECT_EQ(calls, 0);

    LocalHttpServer quick([](const auto&) { return Reply{200, {}, "again"}; });
    // No call is needed to start the client again: the Send inside brings the worker back.
    EXPECT_EQ(SendAndWait(Get(quick.Url("/"))).text, "again");
}

// The worker opens curl and makes its multi handle after it starts: what the main thread sends and
// cancels meanwhile is taken when it is ready, none of it lost or delivered twice.
TEST_F(HttpClientTest, RequestsSentAndCancelledAsTheWorkerStartsAreHandledOnce) {
    LocalHttpServer quick([](const auto& r) { return Reply{200, {}, "to " + r.target}; });
    Shutdown(); // no worker: the next Send starts one
    std::vector<int> calls(4, 0);
    std::vector<std::string> texts(4);
    std::vector<RequestHandle> handles;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the callback runs after this loop is over; the
        // reply text, such as "to /2", ties each answer to its request.
        handles.push_back(Send(Get(quick.Url("/" + std::to_string(i))), [&, i](const HttpCompletion& c) {
            ++calls[static_cast<std::size_t>(i)];
            texts[static_cast<std::size_t>(i)] = c.text;
        }));
    }
    EXPECT_TRUE(Cancel(handles[1]));
    // Only requests 0, 2 and 3 are waited for; request 1 was cancelled and must stay at zero
    // calls.
    for (int i = 0; i < 600 && (calls[0] == 0 || calls[2] == 0 || calls[3] == 0); ++i) {
        WaitForCompletion(std::chrono::milliseconds(100));
        DispatchCompletions();
    }
    // One more round gives a second delivery, or the cancelled request's callback, a chance to be
    // counted.
    WaitForCompletion(std::chrono::milliseconds(100));
    DispatchCompletions();
    EXPECT_EQ(calls, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(texts[0], "to /0");
    EXPECT_EQ(texts[3], "to /3");
}

TEST(RetryAfter, ParsesSecondsAndHttpDates) {
    // The parser takes the current time as an argument, so dates give fixed results: 07:28:00 is
    // 30 seconds after this moment, and 07:00:00 is already past and gives 0.
    const std::time_t now = 1445412450; // Wed, 21 Oct 2015 07:27:30 GMT
    // Whole seconds may have spaces around them, but a sign or a fraction is refused. A date needs
    // a real month name and GMT; even UTC is turned down. The 2020 case checks a leap day.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"120", 120.0},
        {" 5 ", 5.0},
        {"0", 0.0},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 30.0},
        {"Wed, 21 Oct 2015 07:00:00 GMT", 0.0},
        {"Sat, 29 Feb 2020 00:00:00 GMT", 1582934400.0 - 1445412450.0},
        {"Wed, 21 Oct 2015 07:28:00 UTC", std::nullopt},
        {"Wed, 21 Foo 2015 07:28:00 GMT", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Comparing the optionals also tells no value apart from a wait of 0 seconds.
        EXPECT_EQ(ParseRetryAfter(text, now), expected) << text;
    }
}

// A process may end at any moment after its first request: while curl and its TLS library are
// still being set up, too. Each case ends a fresh process a little later after sending.
TEST(HttpClientAtExit, AProcessEndingJustAfterItsFirstRequestEndsCleanly) {
    // This style runs the test binary anew for each case instead of only forking, so the child
    // does not inherit a copy of a process that already had threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::RefusedPort refused;
    // Steps of 250 us from 0 to 16000 make 65 processes, so the exit falls at many different
    // points of the worker's start.
    for (int delayUs = 0; delayUs <= 16000; delayUs += 250) {
        // The statement runs in the child process. std::exit runs static destructors and exit
        // handlers while the worker may still be busy; a crash there, or any code but 0, fails the
        // case.
        EXPECT_EXIT(
            {
                HttpRequest request;
                request.url = refused.Url("/ping");
                Send(std::move(request), [](const HttpCompletion&) {});
                std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "ended " << delayUs << " us after the request";
    }
}
