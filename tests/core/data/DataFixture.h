#pragma once
// A small game for the data tests: a core game manager wired to a data catalogue, a save manager,
// live options and a game-specific manager whose IsPlayerPlaying the test sets. The main key-value
// store is opened on a fresh file of the test's own. No frame is stepped, so the core's start-up
// never runs: the tests drive the catalogue as the core would.

#include "EngineFixture.h"

#include "core/BaseGameManager.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/DataContent.h"
#include "core/data/Options.h"
#include "core/data/SaveManager.h"
#include "engine/base/Application.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace datatest {

class TestGameManager : public BaseGameManager {
public:
    BaseUIManager* GetUIManager() override { return nullptr; }
    BaseCameraManager* GetCameraManager() override { return nullptr; }
    engine::Routine ctrn_NewGame() override { co_return; }
    int GetNbMaxLevel() const override { return 5; }
    void DoUpdate() override {}
    bool IsPlayerPlaying() const override { return playing; }

    bool playing = true;
};

class DataFixture : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            c = (c == '/') ? '_' : c;
        }
        _dir = std::filesystem::path(::testing::TempDir()) /
               ("coredata_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        ASSERT_TRUE(engine::KeyValueStore::Main().Open(StorePath()));
        _language = engine::Application::SystemLanguage();

        engine::GameObject& gameObject = scene->CreateGameObject("Game");
        core = &gameObject.AddComponent<CoreGameManager>();
        specific = &gameObject.AddComponent<TestGameManager>();
        data = &gameObject.AddComponent<CoreData>();
        save = &gameObject.AddComponent<SaveManager>();
        options = &scene->CreateGameObject("Options").AddComponent<Options>();
        options->isUseSaveManager = true;
        options->isForceLang = false;
        core->CoreData = data;
        core->SaveManager = save;
        core->GameManagerSpecific = specific;
        core->SetGameOptions(options);
        save->Init(core);
    }

    void TearDown() override {
        engine::KeyValueStore::Main().Close();
        engine::Application::SetSystemLanguage(_language);
        test::EngineFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }

    // The statistics of the game's content (content/gamestats.json).
    void LoadGamestatContent() {
        std::string error;
        ASSERT_TRUE(ReadGamestatCatalogue(ContentPath("gamestats.json"), data->allInfosGamestat, error))
            << error;
    }

    std::string StorePath() const { return (_dir / "store.db").string(); }
    std::string PathOf(const std::string& file) const { return (_dir / file).string(); }
    std::string WriteFile(const std::string& file, const std::string& text) const {
        std::ofstream(PathOf(file), std::ios::binary) << text;
        return PathOf(file);
    }

    InfoGamestat& StatOf(EnumGamestatTypeStd type) {
        return data->allInfosGamestat[static_cast<size_t>(type)];
    }

    CoreGameManager* core = nullptr;
    TestGameManager* specific = nullptr;
    CoreData* data = nullptr;
    SaveManager* save = nullptr;
    Options* options = nullptr;

private:
    std::filesystem::path _dir;
    std::string _language;
};

} // namespace datatest
