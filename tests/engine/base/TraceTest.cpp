// The trace writer: a Chrome trace-event file with nested spans, instants and escaped names, and
// nothing at all recorded or written without Start.
#include "engine/base/Trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The process id keeps test processes that run at the same time from using the same file.
fs::path TempTrace(const char* name) {
    return fs::path(::testing::TempDir()) / (std::string(name) + "_" + std::to_string(getpid()) + ".json");
}

// parse throws on a missing or malformed file, which gtest reports as a failure, so reading a
// trace also checks that it is valid JSON.
Json ReadTrace(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// Gives the first event of that name, or null if there is none. The pointer leads into events, so
// that object must outlive it.
const Json* Find(const Json& events, const std::string& name) {
    for (const Json& e : events) {
        if (e.value("name", "") == name) {
            return &e;
        }
    }
    return nullptr;
}

TEST(TraceTest, SpansNestInTimeAndInstantsAndEscapedNamesAreWritten) {
    const fs::path path = TempTrace("trace_nested");
    ASSERT_TRUE(engine::trace::Start(path.string()));
    // Taken before the outer span opens, so the event that Complete builds from it must start no
    // later than that span.
    const double crossing = engine::trace::Now();
    {
        // The inner block closes "physics" before the instant is recorded, and the outer span ends
        // with this block; the time checks below rest on that order.
        engine::trace::Span outer("frame", "frame");
        { engine::trace::Span inner("physics", "frame"); }
        engine::trace::Instant("race started");
    }
    engine::trace::Complete(std::string("scene load \"Game\"\n"), "scene", crossing);
    ASSERT_TRUE(engine::trace::Stop());
    EXPECT_FALSE(engine::trace::Enabled());

    const Json trace = ReadTrace(path);
    const Json& events = trace.at("traceEvents");
    const Json* outer = Find(events, "frame");
    const Json* inner = Find(events, "physics");
    const Json* instant = Find(events, "race started");
    const Json* scene = Find(events, "scene load \"Game\"\n");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(instant, nullptr);
    ASSERT_NE(scene, nullptr) << "a name with a quote and a newline is escaped, not cut";
    // In the trace-event format X is a complete event, with its start in ts and its length in dur,
    // and i is an instant.
    EXPECT_EQ(outer->at("ph"), "X");
    EXPECT_EQ(instant->at("ph"), "i");
    const double outerStart = outer->at("ts"), outerEnd = outerStart + outer->at("dur").get<double>();
    const double innerStart = inner->at("ts"), innerEnd = innerStart + inner->at("dur").get<double>();
    // Equal times are allowed, because spans this short may get the same time stamp.
    EXPECT_LE(outerStart, innerStart);
    EXPECT_LE(innerEnd, outerEnd);
    EXPECT_GE(instant->at("ts").get<double>(), innerEnd);
    EXPECT_LE(scene->at("ts").get<double>(), outerStart) << "a crossing span starts where Now() was taken";
    fs::remove(path);
}

TEST(TraceTest, WithoutStartNothingIsRecordedAndAStartAfterwardsBeginsEmpty) {
    {
        engine::trace::Span ignored("frame", "frame");
        engine::trace::Instant("race started");
    }
    EXPECT_EQ(engine::trace::Now(), 0.0);
    EXPECT_TRUE(engine::trace::Stop()) << "stopping while not recording is harmless";

    const fs::path path = TempTrace("trace_empty");
    ASSERT_TRUE(engine::trace::Start(path.string()));
    ASSERT_TRUE(engine::trace::Stop());
    const Json trace = ReadTrace(path);
    // M marks metadata, so a span or instant kept from before Start would show up here with
    // another phase.
    for (const Json& e : trace.at("traceEvents")) {
        EXPECT_EQ(e.at("ph"), "M") << "only the process name, nothing from before Start: " << e.dump();
    }
    fs::remove(path);
}

TEST(TraceTest, AFileThatCannotBeWrittenIsRefusedAtStart) {
    // The folder does not exist, so the failure is already known at Start and recording stays off.
    EXPECT_FALSE(engine::trace::Start("/nonexistent-folder/trace.json"));
    EXPECT_FALSE(engine::trace::Enabled());
}

} // namespace
