#pragma once
// What the race sounds like: the sound kind of each thing that happens (content/sounds.json says
// which clip each kind plays), and the small pieces that play them where the scene assembly has no
// effect to carry a sound: the HUD's buttons, the finish line's result, a breakable wall's fall.
// Every sound goes through the framework's sound manager, so the sound toggle silences all of them.
// None varies its pitch and each kind has one clip: a sound draws nothing from the game's shared
// random generator, so what is heard never changes how a race goes.

#include "core/data/DataEnums.h"

namespace engine {
class Button;
} // namespace engine

namespace RaceSounds {

inline constexpr SoundRef kSwitch = SoundRef::Core_Spin;              // the smoke puff of a form switch
inline constexpr SoundRef kPerfect = SoundRef::Core_Achievement;      // a perfect switch
inline constexpr SoundRef kBoost = SoundRef::Core_SunFeedback;        // the boost a perfect switch gives
inline constexpr SoundRef kCoin = SoundRef::Core_GatherRuby1;         // a coin taken
inline constexpr SoundRef kSplash = SoundRef::Core_WindFeedback;      // a racer entering water
inline constexpr SoundRef kPunch = SoundRef::Core_HumanHurt;          // the breaker's punch
inline constexpr SoundRef kWallBreak = SoundRef::Core_DeathEnemy;     // a breakable wall falling apart
inline constexpr SoundRef kLanding = SoundRef::Core_MoonFeedbackB;    // the breaker landing
inline constexpr SoundRef kWin = SoundRef::Core_BigSuccess;           // the player crosses first
inline constexpr SoundRef kLoss = SoundRef::Core_Failure;             // the rival crossed first
inline constexpr SoundRef kScreenShow = SoundRef::Core_Equip;         // a screen comes up
inline constexpr SoundRef kScreenHide = SoundRef::Core_CraftFeedback; // a screen goes
inline constexpr SoundRef kButton = SoundRef::Core_Buy;               // a HUD button pressed

} // namespace RaceSounds

// Gives the button a click: a record of its own (kButton), played at the button when it clicks.
void AddClickSound(engine::Button& button);
