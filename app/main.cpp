// racegame: starts the engine and runs the game scenes. Until the window driver exists every run
// is headless on the virtual clock.
#include "CommandLine.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/routine/Routine.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/KeyValueStore.h"

#include <cstdio>
#include <memory>

namespace {

// The engine smoke scene: a component and a staged routine that report what the frame loop did.
class SmokeProbe : public engine::Component {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

engine::Routine CountSeconds(int& seconds) {
    while (true) {
        co_await engine::WaitForSeconds{1.f};
        ++seconds;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto cl = ParseCommandLine(argc, argv, error);
    if (!cl) {
        std::fprintf(stderr, "racegame: %s\n%s", error.c_str(), CommandLineUsage());
        return 2;
    }
    if (cl->showHelp) {
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    }
    engine::Log::AddSink(std::make_shared<engine::StderrSink>());
    if (!cl->headless) {
        engine::Log::Info("[App] the window is not built yet: running the headless smoke run");
    }
    engine::Application::SetHeadless(true);
    if (!engine::Application::Init("racegame", cl->dataDir)) {
        return 1;
    }
    // A store that cannot be opened is reported and the game goes on in memory.
    engine::KeyValueStore::Main().Open(engine::Application::PersistentDataPath() + "store.db");

    engine::SceneManager::Register(0, {"Smoke", {[](engine::Scene& s) {
                                           s.CreateGameObject("Probe").AddComponent<SmokeProbe>();
                                       }}});
    engine::Scene& scene = engine::SceneManager::LoadSceneNow(0);
    auto* probe = scene.Find("Probe")->GetComponent<SmokeProbe>();
    int seconds = 0;
    engine::StartRoutine(*probe, CountSeconds(seconds));

    engine::HeadlessDriver driver;
    driver.Step(cl->frames < 0 ? 300 : cl->frames);
    std::printf("smoke run: %d frames updated, %d seconds of game time counted, data in %s\n", probe->updates,
                seconds, engine::Application::PersistentDataPath().c_str());
    engine::Runtime::Instance().ResetWorld();
    engine::KeyValueStore::Main().Close();
    return 0;
}
