#pragma once
// Base of the framework's settings records (sound, camera shake, time warp): one switch that turns
// the record off without removing it.

struct BaseDataSettings {
    bool IsInGame = true; // false: the record is switched off
};
