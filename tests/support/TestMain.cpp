// Test entry point: errors and warnings are printed to stderr unless the test captures the log
// (it then asserts on what it expects); every test starts with a fresh clock.
#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <gtest/gtest.h>

namespace {
class UncapturedStderrSink final : public engine::LogSink {
public:
    void Write(engine::LogLevel level, std::string_view message) override {
        if (!engine::ScopedLogCapture::AnyActive()) {
            _stderr.Write(level, message);
        }
    }

private:
    engine::StderrSink _stderr{engine::LogLevel::Warning};
};

class FreshClock : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::Time::Reset(); }
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::AddSink(std::make_shared<UncapturedStderrSink>());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshClock);
    return RUN_ALL_TESTS();
}
