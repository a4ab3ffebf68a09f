#pragma once
// The scenes of racegame-samples: scene 0 "Samples" is the list (one button per sample, in order
// of name); scene 1 + i is sample i of SampleRegistry::All(), named after the sample. Opening a
// sample builds its scene afresh; its back button (or Escape) returns to the list.

#include <string>

// Registers the list and every sample with the scene manager (replacing what was registered).
void RegisterSampleScenes();
// The build index of the sample's scene; -1 when there is no sample of that name.
int SampleSceneIndex(const std::string& name);
// Loads the list at the end of this frame.
void ShowSampleList();
// Whether the scene shown now is the list.
bool IsSampleListShown();
// The name of the sample shown now; empty on the list.
std::string ShownSampleName();
