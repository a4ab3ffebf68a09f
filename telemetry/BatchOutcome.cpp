/*
 * Sorts a finished request by network error first, then by status code, and lets the server's
 * delay through only for a retry.
 */
#include "telemetry/BatchOutcome.h"

namespace telemetry {

BatchOutcome ClassifyBatchCompletion(const engine::net::HttpCompletion& completion) {
    if (completion.isNetworkError) {
        return BatchOutcome::Retry;
    }
    const long status = completion.status;
    if (status >= 200 && status < 300) {
        // Taken, even when the answer's body was longer than the client keeps.
        return BatchOutcome::Delivered;
    }
    if (status == 429 || status >= 500) {
        return BatchOutcome::Retry;
    }
    // Whatever failed the tests above ends here: 404 and 302 are dropped, while 503 has already
    // left as a retry.
    return BatchOutcome::Drop;
}

std::optional<double> BatchRetryDelay(const engine::net::HttpCompletion& completion) {
    if (ClassifyBatchCompletion(completion) != BatchOutcome::Retry) {
        return std::nullopt;
    }
    return completion.retryAfterSeconds;
}

} // namespace telemetry
