// The HUD's words come from the text table in the player's language: French with a French
// desktop, English otherwise; a missing key shows itself.
#include "game/manager/RaceFixture.h"

#include "game/manager/HudTexts.h"

#include <gtest/gtest.h>

namespace racetest {
namespace {

// Starts the game under a given system language and compares the words on the start screen, then
// asks the text table directly. The language is set before StartGame where the built screen is
// checked. It outlives a test, so TearDown puts English back for the next one.
class HudTexts : public RaceFixture {
protected:
    void TearDown() override {
        engine::Application::SetSystemLanguage("en");
        RaceFixture::TearDown();
    }
    // Every text of the start screen (its object and below).
    std::vector<std::string> StartScreenTexts() {
        std::vector<engine::Text*> texts;
        engine::GameObject* start = &race.playButton->GetGameObject();
        // Climbs from the play button to the object named "StartScreen"; without one it stops at
        // the topmost parent and gathers the texts of that whole tree.
        while (start->GetTransform().Parent() != nullptr && start->Name() != "StartScreen") {
            start = &start->GetTransform().Parent()->GetGameObject();
        }
        start->GetComponentsInChildren<engine::Text>(texts, true);
        std::vector<std::string> out;
        for (engine::Text* t : texts) {
            out.push_back(t->text);
        }
        return out;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& text) {
        // Compares whole strings, so "PLAY" inside a longer text does not count.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(HudTexts, AFrenchDesktopReadsTheStartScreenInFrench) {
    engine::Application::SetSystemLanguage("fr");
    StartGame();
    const auto texts = StartScreenTexts();
    EXPECT_TRUE(Has(texts, "JOUER"));
    EXPECT_TRUE(Has(texts, "Change de forme. Bats ton rival !"));
    EXPECT_TRUE(Has(texts, "NIVEAU 1"));
    // Guards against a screen that shows both languages.
    EXPECT_FALSE(Has(texts, "PLAY"));
}

TEST_F(HudTexts, AnyOtherDesktopLanguageReadsEnglish) {
    engine::Application::SetSystemLanguage("de");
    StartGame();
    const auto texts = StartScreenTexts();
    EXPECT_TRUE(Has(texts, "PLAY"));
    EXPECT_TRUE(Has(texts, "LEVEL 1"));
}

TEST_F(HudTexts, AMissingKeyShowsItselfAndTheValueReplacesEveryMarker) {
    StartGame();
    engine::ScopedLogCapture log;
    EXPECT_EQ(hudtexts::Get("Hud_NoSuchText"), "[Hud_NoSuchText]");
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "Hud_NoSuchText"), 1);
    // Changed with the game already running: Get follows the current language at each call.
    engine::Application::SetSystemLanguage("fr");
    EXPECT_EQ(hudtexts::Get("Hud_LevelN", "12"), "NIVEAU 12");
    engine::Application::SetSystemLanguage("en");
    // A value containing "#" must come out as it was given.
    EXPECT_EQ(hudtexts::Get("Hud_LevelN", "#X"), "LEVEL #X");
}

} // namespace
} // namespace racetest
