/*
 * Checks that an event tolerates changes to its handler list during a call: a handler may remove
 * itself at once, while one added takes part from the next call.
 */
#include "engine/base/Event.h"

#include <gtest/gtest.h>

#include <string>

TEST(Event, HandlersRunInOrderAndMayUnsubscribeWhileRunning) {
    engine::Event<int, int> changed;
    std::string calls;
    int selfId = 0;
    changed.Subscribe([&](int o, int n) { calls += "a" + std::to_string(o) + std::to_string(n); });
    selfId = changed.Subscribe([&](int, int) {
        calls += "b";
        changed.Unsubscribe(selfId);
    });
    changed.Subscribe([&](int, int) {
        calls += "c";
        changed.Subscribe([&](int, int) { calls += "d"; });
    });
    changed.Invoke(1, 2);
    EXPECT_EQ(calls, "a12bc");
    calls.clear();
    changed.Invoke(3, 4);
    // The second call adds another d, which again does not run yet.
    EXPECT_EQ(calls, "a34cd"); // b removed itself, d added during the first call runs now
}
