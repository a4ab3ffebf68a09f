/*
 * Checks that CurveManager turns JSON into the curves its readers sample, refuses bad input whole,
 * and publishes itself as the shared instance on Init. Most load cases build text with FileWith,
 * pass it to LoadFromText, then read the public curve members and the captured log; the authored
 * data goes through LoadFromContent. Loading and registration are separate steps, and the load
 * tests never call Init. A log capture has to be open before the call whose messages it counts.
 */
#include "EngineFixture.h"

#include "core/ContentPath.h"
#include "core/geometry/CurveManager.h"

#include "engine/base/Log.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

class Curves : public test::EngineFixture {
protected:
    // The base set-up runs first because scene comes from it. The manager is only attached here,
    // not initialised, which the Init test relies on when it expects no instance at its start.
    void SetUp() override {
        EngineFixture::SetUp();
        curves = &scene->CreateGameObject("Curves").AddComponent<CurveManager>();
    }
    CurveManager* curves = nullptr;
};

// A valid file with every curve a flat line at `value`, and `patch` spliced in before the last
// curve (so a case can replace or add an entry).
std::string FileWith(const std::string& patch, const std::string& skip = "") {
    std::string text = "{";
    bool first = true;
    for (const char* name : CurveManager::CurveNames()) {
        // Leaving a curve out alone makes a file with a missing curve; together with a patch of
        // the same name it replaces that entry instead of writing the key twice.
        if (name == skip) {
            continue;
        }
        // A flag decides the comma, not the loop position, since the skipped name may be the first
        // one.
        text += first ? "" : ",";
        first = false;
        text += std::string("\"") + name + "\": {\"keys\": [{\"time\": 0, \"value\": 1}]}";
    }
    if (!patch.empty()) {
        text += "," + patch;
    }
    return text + "}";
}

} // namespace

TEST_F(Curves, TheAuthoredCurvesLoadWithTheShapesTheirReadersExpect) {
    ScopedLogCapture log;
    ASSERT_TRUE(curves->LoadFromContent());
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
    EXPECT_EQ(log->Count(LogLevel::Warning, ""), 0);
    for (const char* name : CurveManager::CurveNames()) {
        EXPECT_GT(curves->CurveNamed(name)->Length(), 0) << name;
    }
    // Fades and the fixed shake run over 0..1.
    EXPECT_FLOAT_EQ(curves->curveEaseInBasic.FirstKeyTime(), 0.f);
    EXPECT_FLOAT_EQ(curves->curveEaseInBasic.LastKeyTime(), 1.f);
    EXPECT_FLOAT_EQ(curves->curveEaseInBasic.Evaluate(0.f), 0.f);
    EXPECT_FLOAT_EQ(curves->curveEaseInBasic.Evaluate(1.f), 1.f);
    EXPECT_FLOAT_EQ(curves->curveShakeCam.FirstKeyTime(), 0.f);
    EXPECT_FLOAT_EQ(curves->curveShakeCam.LastKeyTime(), 1.f);
    EXPECT_FLOAT_EQ(curves->curveShakeCam.Evaluate(1.f), 0.f) << "a shake ends still";
    // The progressive shake starts at time 0 and grows.
    EXPECT_FLOAT_EQ(curves->progressiveShakeCam.FirstKeyTime(), 0.f);
    EXPECT_GT(curves->progressiveShakeCam.LastKeyTime(), 0.f);
    EXPECT_LT(curves->progressiveShakeCam.Evaluate(0.f),
              curves->progressiveShakeCam.Evaluate(curves->progressiveShakeCam.LastKeyTime()));
    // The volume slider maps 0..1 to decibels, silent to full, never going back down.
    EXPECT_FLOAT_EQ(curves->curveVolumeSliderToDB.Evaluate(0.f), -80.f);
    EXPECT_FLOAT_EQ(curves->curveVolumeSliderToDB.Evaluate(1.f), 0.f);
    // Half the slider is half the amplitude: 20 * log10(0.5) is about -6.02 dB.
    EXPECT_NEAR(curves->curveVolumeSliderToDB.Evaluate(0.5f), -6.02f, 0.01f);
    float previous = -1000.f;
    for (int i = 0; i <= 1000; ++i) {
        const float db = curves->curveVolumeSliderToDB.Evaluate(static_cast<float>(i) / 1000.f);
        EXPECT_GE(db, previous) << "slider " << i / 1000.f;
        previous = db;
    }
}

TEST_F(Curves, MalformedFilesAreRefusedWithFilePlaceAndProblem) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string shake = "\"curveShakeCam\": ";
    // Places are paths such as curveShakeCam.keys[1].time, with keys counted from 0. A bad
    // curveShakeCam entry also passes that name as `skip`, so it takes the valid one's place. The
    // first text is 18 characters long, so its end is column 19. The last uses 1e39, which a
    // double can hold but a float, ending near 3.4e38, cannot.
    const Case cases[] = {
        {"{\"curveShakeCam\": ",
         "Refused curves.json: line 1, column 19: the file ends where a value was expected"},
        {"[1, 2]", "Refused curves.json: top level: expected an object with one entry per curve"},
        {FileWith("", "notificationY"), "Refused curves.json: notificationY: missing curve"},
        {FileWith("\"curveShakeCm\": {\"keys\": [{\"time\": 0, \"value\": 0}]}"),
         "Refused curves.json: curveShakeCm: unknown curve"},
        {FileWith(shake + "[1]", "curveShakeCam"), "Refused curves.json: curveShakeCam: expected an object"},
        {FileWith(shake + "{\"keys\": []}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys: expected a list of at least one key"},
        {FileWith(shake + "{\"kees\": []}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.kees: unknown field"},
        {FileWith(shake + "{\"keys\": [{\"time\": 0, \"value\": 0}, {\"time\": \"1\", \"value\": 0}]}",
                  "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[1].time: expected a finite number"},
        {FileWith(shake + "{\"keys\": [{\"time\": 0}]}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[0]: missing \"value\""},
        {FileWith(shake + "{\"keys\": [{\"time\": 0, \"value\": 0, \"outTangnet\": 1}]}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[0].outTangnet: unknown field"},
        {FileWith(shake + "{\"keys\": [{\"time\": 0, \"value\": 0, \"inTangent\": true}]}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[0].inTangent: expected a finite number or \"step\""},
        {FileWith(shake + "{\"keys\": [{\"time\": 0.5, \"value\": 0}, {\"time\": 0.5, \"value\": 1}]}",
                  "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[1].time: times must increase strictly"},
        {FileWith(shake + "{\"keys\": [{\"time\": 1e39, \"value\": 0}]}", "curveShakeCam"),
         "Refused curves.json: curveShakeCam.keys[0].time: expected a finite number"},
    };
    // A known line that would betray overwriting: it gives 0.5 at time 0.5, where FileWith's flat
    // curve gives 1.
    curves->curveShakeCam = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedLogCapture log;
        EXPECT_FALSE(curves->LoadFromText(c.text, "curves.json"));
        // A refused file logs one message even where two complaints are possible: the "kees" case
        // has an unknown field and also lacks its keys. It is an assertion because the next lines
        // index entry 0.
        ASSERT_EQ(log->Entries().size(), 1u);
        EXPECT_EQ(log->Entries()[0].level, LogLevel::Error);
        // rfind starting at 0 can match only at the beginning, so this is a prefix test and the
        // message may carry more detail after it.
        EXPECT_EQ(log->Entries()[0].message.rfind("[CurveManager] " + c.message, 0), 0u)
            << log->Entries()[0].message;
        // All or nothing: the curves are as they were.
        EXPECT_FLOAT_EQ(curves->curveShakeCam.Evaluate(0.5f), 0.5f);
        // Nearly all the texts hold a valid notificationY, so a loader that stored curves while
        // still parsing would leave a key here.
        EXPECT_EQ(curves->notificationY.Length(), 0);
    }
}

TEST_F(Curves, SyntaxErrorsNameTheLineAndAMissingFileIsNamed) {
    ScopedLogCapture log;
    EXPECT_FALSE(curves->LoadFromText("{\n  \"curveShakeCam\": {,}\n}", "curves.json"));
    EXPECT_EQ(log->Count(LogLevel::Error, "line 2"), 1);
    EXPECT_FALSE(curves->LoadFromContent("no/such/curves.json"));
    EXPECT_EQ(log->Count(LogLevel::Error, "[CurveManager] Refused " + ContentPath("no/such/curves.json") +
                                              ": cannot be opened for reading"),
              1);
}

TEST_F(Curves, KeysAcceptStepTangentsAndDefaultTangentsToFlat) {
    const std::string text =
        FileWith("\"curveShakeCam\": {\"keys\": [{\"time\": 0, \"value\": 2, \"outTangent\": \"step\"}, "
                 "{\"time\": 1, \"value\": 4}, {\"time\": 2, \"value\": 0}]}",
                 "curveShakeCam");
    ASSERT_TRUE(curves->LoadFromText(text, "curves.json"));
    // The first key's out tangent governs the whole stretch from time 0 to 1; a smooth curve would
    // already be close to 4 at 0.9.
    EXPECT_FLOAT_EQ(curves->curveShakeCam.Evaluate(0.9f), 2.f) << "a step holds the first key's value";
    EXPECT_FLOAT_EQ(curves->curveShakeCam.Evaluate(1.5f), 2.f) << "flat tangents: the midpoint is the mean";
    EXPECT_FLOAT_EQ(curves->notificationY.Evaluate(3.f), 1.f);
}

TEST_F(Curves, InitRegistersTheCatalogueAndReportsAnOffsetOnce) {
    EXPECT_EQ(CurveManager::Instance(), nullptr);
    {
        ScopedLogCapture log;
        curves->Init();
        EXPECT_EQ(CurveManager::Instance(), curves);
        EXPECT_TRUE(log->Entries().empty());
    }
    GameObject& other = scene->CreateGameObject("Offset curves");
    other.GetTransform().SetPosition(Vector3(0.f, 0.f, 0.001f));
    CurveManager& offset = other.AddComponent<CurveManager>();
    offset.curveShakeCam = AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    ScopedLogCapture log;
    offset.Init();
    EXPECT_EQ(CurveManager::Instance(), &offset);
    // The text says ERROR but the level is Info, so a count of errors would not find it.
    EXPECT_EQ(
        log->Count(LogLevel::Info,
                   "[CurveManager] ERROR position not at Zero, Generated Splines will have an offset!!"),
        1);
    EXPECT_EQ(log->Entries().size(), 1u);
    EXPECT_FLOAT_EQ(offset.curveShakeCam.Evaluate(0.25f), 0.25f) << "it still serves its curves";

    Destroy(other);
    StepFrames(1);
    // Destroying the registered manager clears the instance; it does not fall back to the first
    // one, which still exists.
    EXPECT_EQ(CurveManager::Instance(), nullptr);
}
