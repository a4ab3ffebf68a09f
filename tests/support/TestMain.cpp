// Test entry point: errors and warnings are printed to stderr (a test that expects them captures
// them); every test starts with a fresh clock.
#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <gtest/gtest.h>

namespace {
class FreshClock : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::Time::Reset(); }
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::AddSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshClock);
    return RUN_ALL_TESTS();
}
