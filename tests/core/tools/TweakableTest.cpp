/*
 * Drives a panel of edit rows over one sample component and checks the round trip from field to
 * row and back. The sample declares its fields, the manager turns each supported one into a row,
 * and the row shows the current value beside an input of its own. Editing or stepping that input
 * leaves the field alone until apply is clicked, which converts the text and either writes it or
 * shows a message. Current values are refreshed by stepped frames while the rows' container is
 * active, and removing the owner returns its rows to a pool.
 */
#include "EngineFixture.h"

#include "core/tools/TweakableManager.h"

#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The values have gaps so that a drop-down position cannot pass for the enum's value: Angry is
// stored as 3 but sits at position 1.
enum class Mood : int { Calm = 0, Angry = 3, Sleepy = 7 };

class TweakableSample : public engine::Component, public TweakableOwner {
public:
    int count = 2;
    uint32_t unsignedCount = 4;
    // Too large for 32 bits, so a conversion that narrows the value would show up in the row's
    // text.
    int64_t big = 1'000'000'000'000;
    float speed = 1.5f;
    double precise = 0.25;
    bool enabled = true;
    std::string label = "hello";
    Mood mood = Mood::Angry;
    engine::GameObject* target = nullptr;
    // Being static, this outlives each test's scene, so a test that writes it has to put 9 back
    // for the tests that follow.
    static inline int shared = 9;

    // The order of the supported fields here is the order of the rows, and the Row enum indexes
    // into it. Insert or move a field in both places, or the tests will look at the wrong row.
    void DeclareTweakables(TweakableFields& f) override {
        const std::string type = "Core.TweakableSample";
        f.Add(type, "count", count, Tweakable(5));
        f.Add(type, "unsignedCount", unsignedCount);
        f.Add(type, "big", big);
        f.Add(type, "speed", speed);
        f.Add(type, "precise", precise);
        f.Add(type, "enabled", enabled);
        // Gets no entry in Row: this field produces one logged error and is absent from RowsOf,
        // though it still uses up a pooled row.
        f.AddUnsupported(type, "position", "Vector3");
        f.Add(type, "label", label);
        f.AddEnum(type, "mood", mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Sleepy", Mood::Sleepy}});
        f.Add(type, "target", target);
        f.Add(type, "shared", shared);
        f.MarkStatic();
    }
};

// Row order of the sample's supported fields.
enum Row { kCount, kUnsigned, kBig, kSpeed, kPrecise, kEnabled, kLabel, kMood, kTarget, kShared, kRows };

// Builds a new manager, container and sample for each test; nothing is registered until the test
// calls Register.
class Tweakables : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        engine::GameObject& root = scene->CreateGameObject("Panel");
        root.AddComponent<engine::Canvas>();
        manager = &scene->CreateGameObject("TweakableManager").AddComponent<TweakableManager>();
        manager->UIContainer = &scene->CreateGameObject("Rows", &root.GetTransform());
        manager->UIPrefab = TweakableRowTemplate();
        sample = &scene->CreateGameObject("SampleObjectWithALongName").AddComponent<TweakableSample>();
    }
    // Registers the sample under a log capture, so the expected error for the unsupported field
    // can be counted by the one test that checks it. The pointers returned stay usable after
    // RemoveBehaviour, because rows are deactivated and kept.
    std::vector<TweakableDisplayer*> Register() {
        engine::ScopedLogCapture log;
        manager->AddBehaviour(sample);
        unsupportedErrors = log->Count(engine::LogLevel::Error, "type Vector3 cannot be set as tweakable");
        return manager->RowsOf(sample);
    }
    static bool Shown(engine::Component* c) { return c->GetGameObject().ActiveSelf(); }

    TweakableManager* manager = nullptr;
    TweakableSample* sample = nullptr;
    int unsupportedErrors = 0;
};

TEST_F(Tweakables, TypeTableChoosesEachRowsInputAndRefusesUnsupportedTypes) {
    const auto rows = Register();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(unsupportedErrors, 1);
    struct Case {
        Row row;
        EnumTweakableInputType input;
        bool plusMinus;
        const char* placeholder;
        const char* value;
    };
    // Only int and float rows get plus and minus buttons; uint, long and double use the same text
    // input without them. A null object is shown as the text "null".
    const Case cases[] = {
        {kCount, EnumTweakableInputType::inputField, true, "int", "2"},
        {kUnsigned, EnumTweakableInputType::inputField, false, "uint", "4"},
        {kBig, EnumTweakableInputType::inputField, false, "long", "1000000000000"},
        {kSpeed, EnumTweakableInputType::inputField, true, "float", "1.5"},
        {kPrecise, EnumTweakableInputType::inputField, false, "double", "0.25"},
        {kEnabled, EnumTweakableInputType::toggleButton, false, "bool", "True"},
        {kLabel, EnumTweakableInputType::inputField, false, "string", "hello"},
        {kMood, EnumTweakableInputType::dropDown, false, "enum", "Angry"},
        {kTarget, EnumTweakableInputType::inputField, false, "gameObject", "null"},
        {kShared, EnumTweakableInputType::inputField, true, "int", "9"},
    };
    for (const Case& c : cases) {
        TweakableDisplayer& d = *rows[static_cast<size_t>(c.row)];
        SCOPED_TRACE(d.descripionField->text);
        EXPECT_EQ(d.inputType, c.input);
        // Exactly one of the three inputs may be visible, so each is compared with the expected
        // kind and not just the chosen one.
        EXPECT_EQ(Shown(d.inputField), c.input == EnumTweakableInputType::inputField);
        EXPECT_EQ(Shown(d.toggleButton), c.input == EnumTweakableInputType::toggleButton);
        EXPECT_EQ(Shown(d.dropdown), c.input == EnumTweakableInputType::dropDown);
        EXPECT_EQ(Shown(d.addButton), c.plusMinus);
        EXPECT_EQ(Shown(d.substractButton), c.plusMinus);
        EXPECT_EQ(d.inputField->placeholder->text, c.placeholder);
        EXPECT_EQ(d.currentValue->text, c.value);
        EXPECT_EQ(d.GetInputValue(), c.value);
    }
    // The owner cut to 10 characters, the declaring class too.
    EXPECT_EQ(rows[kCount]->Description(),
              "<color=#7a0000>(SampleObje)</color>\nCore.Tweak.<color=#ff00ff>count</color>");
    EXPECT_EQ(rows[kMood]->dropdown->options(), (std::vector<std::string>{"Calm", "Angry", "Sleepy"}));
    // The drop-down's value is a position in the option list, hence 1 for Angry and not 3.
    EXPECT_EQ(rows[kMood]->dropdown->value(), 1);
}

TEST_F(Tweakables, PlusAndMinusStepTheInputByTheMarkersDeltaAndLeaveTheField) {
    const auto rows = Register();
    TweakableDisplayer& count = *rows[kCount];
    // Text that is not a number counts as 0 when stepping. With the declared step of 5, plus gives
    // 0 + 5 = 5, and two minuses then give 5 - 5 - 5 = -5.
    count.inputField->SetText("abc");
    ASSERT_TRUE(count.addButton->Click());
    EXPECT_EQ(count.GetInputValue(), "5");
    count.substractButton->Click();
    count.substractButton->Click();
    EXPECT_EQ(count.GetInputValue(), "-5");
    // Stepping changes the input's text only; the field still holds its initial 2 because apply
    // was not clicked.
    EXPECT_EQ(sample->count, 2);

    TweakableDisplayer& speed = *rows[kSpeed];
    // Speed is declared without a marker, so the default step of 0.1 applies: 1.5 + 0.1 = 1.6.
    speed.addButton->Click();
    EXPECT_EQ(speed.GetInputValue(), "1.6");
    speed.inputField->SetText("not a number");
    speed.substractButton->Click();
    EXPECT_EQ(speed.GetInputValue(), "-0.1");
    EXPECT_FLOAT_EQ(sample->speed, 1.5f);
}

TEST_F(Tweakables, ApplyConvertsByTypeAndRefusesTextThatDoesNotConvert) {
    const auto rows = Register();
    struct Case {
        Row row;
        const char* text;
        bool accepted;
    };
    // Surrounding spaces are accepted, a fraction is refused for an int, a minus sign for an
    // unsigned, and 1e40 for a float because it exceeds the float range. Where a field has both
    // kinds of case, the accepted one comes first, so the final values also prove that refused
    // text wrote nothing.
    const Case cases[] = {
        {kCount, " 42 ", true},      {kCount, "4.5", false},         {kCount, "abc", false},
        {kUnsigned, "7", true},      {kUnsigned, "-1", false},       {kBig, "-9000000000", true},
        {kSpeed, "2.25", true},      {kSpeed, "1e40", false},        {kPrecise, "1e-3", true},
        {kLabel, "", true},          {kMood, "Sleepy", true},        {kMood, "Furious", false},
        {kShared, "11", true},
    };
    for (const Case& c : cases) {
        TweakableDisplayer& d = *rows[static_cast<size_t>(c.row)];
        SCOPED_TRACE(std::string(d.descripionField->text) + " <- '" + c.text + "'");
        const std::string before = d.currentValue->text;
        // A drop-down offers only its options, so the list is replaced by the case's text alone.
        // That is how a name the enum lacks, such as "Furious", reaches the conversion.
        if (c.row == kMood) {
            d.dropdown->ClearOptions();
            d.dropdown->AddOptions({c.text});
        } else {
            d.inputField->SetText(c.text);
        }
        engine::ScopedLogCapture log;
        ASSERT_TRUE(d.applyButton->Click());
        // An empty message means the value was accepted; a refusal must quote the text that
        // failed.
        EXPECT_EQ(d.message->text.empty(), c.accepted) << d.message->text;
        if (!c.accepted) {
            EXPECT_NE(d.message->text.find(c.text), std::string::npos);
        }
    }
    EXPECT_EQ(sample->count, 42);
    EXPECT_EQ(sample->unsignedCount, 7u);
    EXPECT_EQ(sample->big, -9'000'000'000);
    EXPECT_FLOAT_EQ(sample->speed, 2.25f);
    EXPECT_DOUBLE_EQ(sample->precise, 0.001);
    EXPECT_EQ(sample->label, "");
    EXPECT_EQ(sample->mood, Mood::Sleepy);
    EXPECT_EQ(TweakableSample::shared, 11);
    // Restores the static field, which would otherwise stay 11 for later tests in the same
    // process.
    TweakableSample::shared = 9;
}

TEST_F(Tweakables, ToggleAndDropDownWriteTheirStateAndASceneObjectIsNeverWritten) {
    const auto rows = Register();
    TweakableDisplayer& enabled = *rows[kEnabled];
    // The toggle starts on, as enabled is true, so one click turns it off. The field follows only
    // after apply.
    enabled.toggleButton->GetGameObject().GetComponent<engine::Button>()->Click();
    EXPECT_EQ(enabled.GetInputValue(), "False");
    enabled.applyButton->Click();
    EXPECT_FALSE(sample->enabled);
    // Boolean text is matched without regard to case.
    enabled.SetInputValue("TRUE");
    EXPECT_TRUE(enabled.toggleButton->State);

    TweakableDisplayer& mood = *rows[kMood];
    mood.SetInputValue("Furious"); // not an option: the selection stays
    EXPECT_EQ(mood.dropdown->value(), 1);
    // The list has to be expanded before one of its option objects is clicked.
    mood.dropdown->Toggle();
    ASSERT_TRUE(mood.dropdown->IsExpanded());
    mood.dropdown->OptionObject(0)->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(mood.GetInputValue(), "Calm");
    mood.applyButton->Click();
    EXPECT_EQ(sample->mood, Mood::Calm);

    engine::GameObject& other = scene->CreateGameObject("Other");
    sample->target = &other;
    TweakableDisplayer& target = *rows[kTarget];
    // Applying an object row is silently ignored: the pointer stays as it was and no message
    // appears.
    target.inputField->SetText("Nothing");
    target.applyButton->Click();
    EXPECT_EQ(sample->target, &other);
    EXPECT_TRUE(target.message->text.empty());
}

TEST_F(Tweakables, RowsRefreshOnlyWhileThePanelIsShownAndGoBackToThePoolOnRemoval) {
    const auto rows = Register();
    sample->count = 77;
    // With the container inactive a frame passes without refreshing, so the row still reads 2
    // although the field is already 77.
    manager->UIContainer->SetActive(false);
    StepFrames(1);
    EXPECT_EQ(rows[kCount]->currentValue->text, "2");
    manager->UIContainer->SetActive(true);
    rows[kCount]->inputField->SetText("typing");
    StepFrames(1);
    EXPECT_EQ(rows[kCount]->currentValue->text, "77");
    EXPECT_EQ(rows[kCount]->GetInputValue(), "typing"); // what is being typed is kept

    {
        engine::ScopedLogCapture log;
        // A second registration of the same owner logs an error and adds no rows.
        manager->AddBehaviour(sample);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, "already registered"), 1);
    }
    EXPECT_EQ(manager->RowsOf(sample).size(), static_cast<size_t>(kRows));
    manager->RemoveBehaviour(sample);
    EXPECT_FALSE(manager->IsRegistered(sample));
    // Ten supported rows plus the one taken for the unsupported field make eleven in the pool.
    EXPECT_EQ(manager->PoolSize(), static_cast<size_t>(kRows) + 1); // the unsupported field's row stays idle
    for (TweakableDisplayer* d : rows) {
        EXPECT_FALSE(d->GetGameObject().ActiveSelf());
    }
    rows[kCount]->applyButton->Click(); // unwired: nothing written
    EXPECT_EQ(sample->count, 77);
    manager->RemoveBehaviour(sample); // not registered: ignored
}

// A marker keeps both an int and a float step whichever form built it. A float is truncated for
// the int step, so 2.7 gives 2, while an int carries over unchanged.
TEST(TweakableMarker, StepsFromItsThreeForms) {
    EXPECT_FLOAT_EQ(Tweakable().floatDelta, 0.1f);
    EXPECT_EQ(Tweakable().intDelta, 1);
    EXPECT_EQ(Tweakable(2.7f).intDelta, 2);
    EXPECT_FLOAT_EQ(Tweakable(2.7f).floatDelta, 2.7f);
    EXPECT_FLOAT_EQ(Tweakable(5).floatDelta, 5.f);
}

} // namespace
