/*
 * Builds finished HTTP requests by hand and runs them through ClassifyBatchCompletion and
 * BatchRetryDelay, which see nothing but the completion, so no server or clock is needed. A table
 * pairs each completion with the outcome and the delay expected of it, and one loop checks both
 * functions on the same input.
 */
#include "telemetry/BatchOutcome.h"

#include <gtest/gtest.h>

using engine::net::HttpCompletion;
using telemetry::BatchOutcome;

TEST(BatchOutcome, PassingFailuresAreRetriedAndRefusalsDropped) {
    // Marks a status outside 200 to 299 as an HTTP error, so 204 is a success and 301 is as much
    // an error as 404.
    const auto answer = [](long status, std::optional<double> retryAfter = std::nullopt) {
        HttpCompletion c;
        c.status = status;
        c.isHttpError = status < 200 || status >= 300;
        c.retryAfterSeconds = retryAfter;
        return c;
    };
    // A timeout sets both flags while a refused connection sets only isNetworkError; both have to
    // end as Retry without a delay.
    HttpCompletion timeout;
    timeout.isNetworkError = true;
    timeout.isTimeout = true;
    HttpCompletion refused;
    refused.isNetworkError = true;
    HttpCompletion longBody = answer(200);
    longBody.isBodyTruncated = true;

    struct Case {
        const char* what;
        HttpCompletion completion;
        BatchOutcome outcome;
        std::optional<double> delay;
    };
    // The 400 row carries a Retry-After of 9 seconds and still expects no delay: the header counts
    // only where the batch is retried, as with 429 and 503.
    const Case cases[] = {
        {"200", answer(200), BatchOutcome::Delivered, std::nullopt},
        {"204", answer(204), BatchOutcome::Delivered, std::nullopt},
        {"200 with a body over the cap", longBody, BatchOutcome::Delivered, std::nullopt},
        {"timeout", timeout, BatchOutcome::Retry, std::nullopt},
        {"refused connection", refused, BatchOutcome::Retry, std::nullopt},
        {"429 with Retry-After", answer(429, 30.0), BatchOutcome::Retry, 30.0},
        {"500", answer(500), BatchOutcome::Retry, std::nullopt},
        {"503 with Retry-After", answer(503, 5.0), BatchOutcome::Retry, 5.0},
        {"400", answer(400, 9.0), BatchOutcome::Drop, std::nullopt},
        {"401", answer(401), BatchOutcome::Drop, std::nullopt},
        {"404", answer(404), BatchOutcome::Drop, std::nullopt},
        {"413", answer(413), BatchOutcome::Drop, std::nullopt},
        {"301", answer(301), BatchOutcome::Drop, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(telemetry::ClassifyBatchCompletion(c.completion), c.outcome) << c.what;
        EXPECT_EQ(telemetry::BatchRetryDelay(c.completion), c.delay) << c.what;
    }
}
