#pragma once
// The framework's effect templates, by the names the effect catalogue (content/effects.json,
// "template") gives them. Each builds one object carrying a SpecialEffect (or a flying text):
//   particle bursts  "Blink", "BlinkYellow", "DefaultFirework", "EnterFever", "WindUp", "TouchAStar",
//                    "ExplosionCartoonSimple", "GetSpeedBonus", "GetCoin", "Death": one burst of
//                    particles in a child "Particles", most with a sound, the explosion and the
//                    death with a camera shake; they end by themselves
//   2D texts         "FlyingTextScoreSmall", "FlyingTextScoreNormal": an EffectText2D on the UI,
//                    stopping after 1.3 s and back in its pool after 1.4 s unless told otherwise
//   3D text          "FlyingText3D": an EffectText3D in the world, with the same default times

#include "engine/object/Scene.h"

#include <string>
#include <string_view>
#include <vector>

// The template of that name; an empty Template for a name that is not one of them.
engine::Template EffectTemplateNamed(std::string_view name);
const std::vector<std::string>& EffectTemplateNames();
