#pragma once
// The random draws of the race's track objects: from the framework's shared generator (seeded by
// the options at every new game), so that a race with a fixed seed replays exactly. Without a
// running framework (a track object tested on its own) a fixed-seed generator of its own stands in.

// Uniform in [minIncluded, maxIncluded].
float RaceRandomRange(float minIncluded, float maxIncluded);
