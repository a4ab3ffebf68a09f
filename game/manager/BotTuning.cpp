/*
 * Turns the bot's JSON settings into a HumanBotTuning. One Check is shared by the readers and
 * collects failures, so parsing runs on and the outcome is decided once at the end. Values go into
 * a local copy that reaches the caller only on success.
 */
#include "game/manager/BotTuning.h"

#include "core/ContentJson.h"

using content::Check;
using content::Json;
using content::ObjectReader;

namespace {

constexpr float kLongestReaction = 5.f;

bool ReadRange(Check& check, const Json* value, const std::string& place, float& from, float& to) {
    if (value == nullptr) {
        return false;
    }
    if (!value->is_array() || value->size() != 2) {
        return check.Fail(place, "must be [from, to] in seconds");
    }
    if (!content::ReadValue(check, (*value)[0], place + "[0]", from) ||
        !content::ReadValue(check, (*value)[1], place + "[1]", to)) {
        return false;
    }
    // Equal ends pass and give a fixed time: [0.3, 0.3] is accepted, [0, 0.4] and [0.4, 0.3] are
    // refused.
    if (!(from > 0.f) || to < from || to > kLongestReaction) {
        return check.Fail(place, "must be [from, to] with 0 < from <= to <= 5 seconds");
    }
    return true;
}

} // namespace

bool ParseBotTuning(std::string_view json, const std::string& file, HumanBotTuning& out, std::string& error) {
    Check check(file);
    // With exceptions turned off, malformed text yields a discarded value, which is tested next.
    const Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded()) {
        check.Fail("", "is not valid JSON");
        error = check.Error();
        return false;
    }
    HumanBotTuning tuning;
    ObjectReader top(check, root, "", {"note", "human"});
    if (const Json* human = top.Object("human", true)) {
        ObjectReader r(check, *human, "human", {"note", "reactionSeconds", "wrongPickRate"});
        // The result is ignored because check.Failed() below decides.
        ReadRange(check, r.Field("reactionSeconds", true), "human.reactionSeconds", tuning.reactionFrom,
                  tuning.reactionTo);
        r.Required("wrongPickRate", tuning.wrongPickRate);
        // Both ends are valid; writing the test negated also refuses NaN.
        if (!check.Failed() && !(tuning.wrongPickRate >= 0.f && tuning.wrongPickRate <= 1.f)) {
            check.Fail("human.wrongPickRate", "must be a share from 0 to 1");
        }
    }
    if (check.Failed()) {
        error = check.Error();
        return false;
    }
    out = tuning;
    return true;
}

bool ReadBotTuning(const std::string& path, HumanBotTuning& out, std::string& error) {
    std::string text;
    // A failed read skips parsing, so out stays untouched.
    return content::ReadTextFile(path, text, error) && ParseBotTuning(text, path, out, error);
}
