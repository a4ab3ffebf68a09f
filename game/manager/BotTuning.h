#pragma once
// How the human-like bot of racegame plays (content/bots.json): the reaction time it takes for
// each switch, drawn anew every time from a range, and how often it presses a wrong form first.
//
// File:
//   {"human": {"reactionSeconds": [from, to], "wrongPickRate": rate}}
// with 0 < from <= to <= 5 seconds and a rate from 0 to 1; "note" fields may be anywhere.
// A file that breaks this is refused with "<file>: <place>: <problem>".

#include <string>
#include <string_view>

struct HumanBotTuning {
    float reactionFrom = 0.25f; // seconds
    float reactionTo = 0.4f;    // seconds
    float wrongPickRate = 0.1f; // share of switches that press a wrong form first
};

bool ParseBotTuning(std::string_view json, const std::string& file, HumanBotTuning& out, std::string& error);
bool ReadBotTuning(const std::string& path, HumanBotTuning& out, std::string& error);
