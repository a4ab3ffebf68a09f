#pragma once
// What becomes of the events of a posted batch, judged from the request's completion. A batch the
// backend did not take for a passing reason (no network, a timeout, 429 Too Many Requests, a 5xx)
// goes back to the offline store (GameEventStorage::ReturnEvents) and leaves again with a later
// batch, no sooner than the server's Retry-After; one it refused outright (another 4xx, or a
// redirect, which the client does not follow) would be refused again, so it is dropped with a
// warning.

#include "engine/net/HttpClient.h"

#include <optional>

namespace telemetry {

enum class BatchOutcome { Delivered, Retry, Drop };

BatchOutcome ClassifyBatchCompletion(const engine::net::HttpCompletion& completion);

// Seconds to hold the next batch back: the server's Retry-After when the outcome is Retry.
std::optional<double> BatchRetryDelay(const engine::net::HttpCompletion& completion);

} // namespace telemetry
