// racegame-samples: the framework's samples, one scene per facility. A window shows the list; a
// click opens a sample, whose back button (or Escape) returns to the list. --sample opens one
// directly, --list prints the names, --headless runs the scene without drawing it.
#include "samples/SampleRegistry.h"
#include "samples/SamplesCommandLine.h"
#include "samples/SamplesProgram.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/object/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"

#include <cstdio>
#include <memory>

// Runs the samples program from command line to exit status. Requests that need no engine (help,
// the list of names) and bad input are answered first, each with its own return. After that the
// scenes are registered, the first one is loaded, and frames run either in a window or on a
// headless driver. Both ways share one function called after each frame, which counts frames,
// handles Escape and decides whether to go on.
int main(int argc, char** argv) {
    std::string error;
    const auto cl = ParseSamplesCommandLine(argc, argv, error);
    if (!cl) {
        std::fprintf(stderr, "racegame-samples: %s\n%s", error.c_str(), SamplesCommandLineUsage());
        return 2;
    }
    if (cl->showHelp) {
        std::fputs(SamplesCommandLineUsage(), stdout);
        return 0;
    }
    // A sample is chosen by its name, so a name used twice stops the program before anything is
    // listed or opened.
    if (!SampleRegistry::Duplicates().empty()) {
        for (const std::string& name : SampleRegistry::Duplicates()) {
            std::fprintf(stderr, "racegame-samples: two samples are named '%s'\n", name.c_str());
        }
        return 1;
    }
    if (cl->list) {
        for (const SampleEntry& s : SampleRegistry::All()) {
            std::printf("%s\n", s.name.c_str());
        }
        return 0;
    }
    engine::Log::AddSink(std::make_shared<engine::StderrSink>(engine::LogLevel::Warning));
    engine::Application::SetHeadless(cl->headless);

    engine::WindowDriver window;
    if (!cl->headless) {
        engine::WindowOptions options;
        options.title = "racegame-samples";
        options.fixedFrameTime = cl->frameTime;
        if (!window.Open(options)) {
            return 1;
        }
    }
    RegisterSampleScenes();
    engine::SceneManager::LoadSceneNow(cl->sample.empty() ? 0 : SampleSceneIndex(cl->sample));
    if (!cl->sample.empty() && window.IsOpen()) {
        std::printf("racegame-samples: %s (Escape or the back button shows the list)\n", cl->sample.c_str());
    }

    // A given frame count wins, 0 included; otherwise a headless run gets a default limit, and a
    // window gets -1, which means no limit.
    const int frameLimit = cl->frames >= 0 ? cl->frames : (cl->headless ? kSamplesHeadlessDefaultFrames : -1);
    int frames = 0;
    // Returning false ends the run. Escape leaves a sample for the list, and quits only when the
    // list is already shown. With a limit of 3, the third call returns false.
    auto afterFrame = [&]() {
        ++frames;
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
            if (IsSampleListShown()) {
                return false;
            }
            ShowSampleList();
        }
        return frameLimit < 0 || frames < frameLimit;
    };
    int status = 0;
    if (window.IsOpen()) {
        window.Run(afterFrame);
        // Taken after the last frame but before the world is reset and the window closed. A
        // failure changes only the exit status; the clean-up below still runs.
        if (!cl->screenshot.empty() && !engine::RenderSystem::Instance().Screenshot(cl->screenshot)) {
            std::fprintf(stderr, "racegame-samples: could not write the screenshot %s\n",
                         cl->screenshot.c_str());
            status = 1;
        }
    } else {
        engine::Platform::Install();
        engine::HeadlessDriver driver(cl->frameTime > 0.f ? cl->frameTime : 1.f / 60.f);
        // The condition matters for a limit of 0, where no frame may run; later stops come from
        // afterFrame.
        while (frameLimit < 0 || frames < frameLimit) {
            driver.Step();
            if (!afterFrame()) {
                break;
            }
        }
        std::printf("racegame-samples: %d frames of %s on the virtual clock\n", frames,
                    ShownSampleName().empty() ? "the list" : ShownSampleName().c_str());
    }
    engine::Runtime::Instance().ResetWorld();
    window.Close();
    return status;
}
