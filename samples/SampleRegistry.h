#pragma once
// The list of samples, each one scene that shows one framework facility at work.
//
// Adding a sample: write one .cpp file in samples/ (any name; subfolders are fine) that builds its
// scene inside RACE_SAMPLE, and nothing else: the folder's CMakeLists.txt picks the file up, the
// file registers itself at start, the list screen shows it, `--sample NAME` opens it and the window
// test of tests/samples/window draws it. For example:
//
//     #include "samples/SampleRegistry.h"
//     #include "samples/SampleScene.h"
//
//     RACE_SAMPLE(Music, "music", "Markers of a MIDI track handed to a level as they fall due") {
//         SampleFrame frame = BuildSampleFrame(scene, sample); // camera, light, title, back button
//         ...                                               // the facility's objects
//     }
//
// The first argument is a C++ identifier unique among the samples; the second is the name shown
// in the list and given to --sample (lower case, no spaces, unique); the third is the one-line
// summary under the title. Inside the braces `scene` (engine::Scene&) is the sample's scene, built
// fresh each time the sample opens, and `sample` (const SampleEntry&) its entry.

#include "engine/object/Scene.h"

#include <string>
#include <vector>

struct SampleEntry;
using SampleBuilder = void (*)(engine::Scene& scene, const SampleEntry& sample);

struct SampleEntry {
    std::string name;
    std::string summary;
    SampleBuilder build = nullptr;
};

class SampleRegistry {
public:
    // Adds a sample; a second sample of the same name is refused (the program then reports it at
    // start, see Duplicates). Returns whether it was added.
    static bool Add(const std::string& name, const std::string& summary, SampleBuilder build);
    // Every sample, in order of name.
    static const std::vector<SampleEntry>& All();
    // nullptr when no sample has that name.
    static const SampleEntry* Find(const std::string& name);
    // Names registered twice (a mistake in a sample file).
    static const std::vector<std::string>& Duplicates();
};

#define RACE_SAMPLE(id, name, summary)                                                                       \
    static void RaceSampleBuild_##id(engine::Scene& scene, const SampleEntry& sample);                       \
    [[maybe_unused]] static const bool kRaceSampleRegistered_##id =                                          \
        SampleRegistry::Add(name, summary, &RaceSampleBuild_##id);                                           \
    static void RaceSampleBuild_##id([[maybe_unused]] engine::Scene& scene,                                  \
                                     [[maybe_unused]] const SampleEntry& sample)
