#pragma once
// The enumerations of the data catalogue, each with its table of names. The integer of a value is
// also its index in the catalogue array that describes it (entry 0 is `None`), so values are never
// renumbered.
//
// EnumName(value) gives the enumeration name, or the integer as text for a value outside the
// enumeration (so that a key or a log line built from it stays readable). ParseEnum reads a name
// back (content files). CheckedIndex turns a value into an array index and throws
// std::out_of_range naming the argument when the value is outside the enumeration.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The standard game statistics; entry i of CoreData::allInfosGamestat.
enum class EnumGamestatTypeStd : int {
    None = 0,
    Score = 1,
    TimePlayedSecs = 2,
    Distance = 3,
    Death = 4,
    Level = 5,
    LevelProgress = 6,
    TimeSinceAppLaunchSecs = 7,
    Obstacle = 8,
    Bonus = 9,
    NbGames = 10,
    SoftCurrency = 11,
    HardCurrency = 12,
};

// How a statistic's value is shown.
enum class EnumFloatFormat : int { None = 0, Int = 1, DurationSecs = 2, Distance = 3, Float_F2 = 4 };

// Identifiers of the localized texts; entry i of CoreData::allInfosText.
enum class EnumTextType : int {
    None = 0,
    RateUs_Title_DidYouLike = 1,
    RateUs_WriteMessage = 2,
    RateUs_Rate = 3,
    MenuSettings_Volume = 4,
    MenuSettings_RateMe = 5,
    GameOverPopup_TitleFailed = 6,
    GameOverPopup_Score = 7,
    GameOverPopup_Record = 8,
    ScreenStartGame_Title = 9,
    Gameplay_Zone = 10,
    GameStatName_Score = 11,
    GameStatName_GameDurationSecs = 12,
    GameStatName_ZoneIdx = 13,
    GameStatName_Distance = 14,
    GameStatName_Perfect = 15,
    GameStatName_PerfectConsecutive = 16,
    MenuSettings_HowToPlay = 17,
    Quest_Score = 18,
    Quest_ChallengeN = 19,
    MenuStats_Title = 20,
    MenuStats_Best = 21,
    MenuStats_AllTimes = 22,
    MenuSettings_ButShowStats = 23,
    GameStatName_Death = 24,
    GameStatName_Level = 25,
    GameOverPopup_TitleSuccess = 26,
    Gameplay_HitCombo = 27,
    GameStatName_LevelProgress = 28,
};

// The standard sound kinds; entry i of CoreData::allSoundInfos.
enum class SoundRef : int {
    None = 0,
    Core_Achievement = 1,
    Core_BigSuccess = 2,
    Core_Buy = 3,
    Core_CraftFeedback = 4,
    Core_CraftSuccess = 5,
    Core_Death = 6,
    Core_DeathEnemy = 7,
    Core_Equip = 8,
    Core_Failure = 9,
    Core_GatherHealth = 10,
    Core_GatherRuby1 = 11,
    Core_GatherRuby10 = 12,
    Core_HumanHurt = 13,
    Core_MoonFeedback = 14,
    Core_MoonFeedbackB = 15,
    Core_Sell = 16,
    Core_SoftClick = 17,
    Core_Spin = 18,
    Core_SunFeedback = 19,
    Core_WarningLowLife = 20,
    Core_WindFeedback = 21,
};

// Kind of a sound row. The sound manager names it SoundManager::SoundStyle; it lives here because
// the catalogue rows hold it.
enum class SoundStyle : int { Music = 0, SFX = 1 };

// The standard effect kinds; entry i of CoreData::allSFXInfos.
enum class EffectType : int {
    None = 0,
    FlyingTextScoreSmall = 1,
    Blink = 2,
    DefaultFirework = 3,
    EnterFever = 4,
    BlinkYellow = 5,
    WindUp = 6,
    TouchAStar = 7,
    ExplosionCartoonSimple = 8,
    GetSpeedBonus = 9,
    GetCoin = 10,
    Death = 11,
    FlyingTextScoreNormal = 12,
    FlyingText3D = 13,
};

// Animations of a human figure; entry i of CoreData::allAnimationHumanInfos.
enum class EnumAnimationHumanType : int {
    None = 0,
    Idle = 1,
    Walk = 2,
    Run = 3,
    Dance1 = 4,
    Dance2 = 5,
    Dance3 = 6,
    Death = 7,
    Fail = 8,
};

// How the animator is told to play an animation.
enum class EnumAnimationParameterType : int { None = 0, Bool = 1, Trigger = 2 };

// Gameplay events an EventRecorder keeps (None marks a free slot).
enum class EnumEventToRecord : int { None = 0, HitCombo = 1 };

// Languages a text may be written in. The device reports a two-letter code
// (engine::Application::SystemLanguage()); DeviceLanguageFromCode maps it here.
enum class DeviceLanguage : int {
    Unknown = 0,
    English = 1,
    French = 2,
    German = 3,
    Spanish = 4,
    Italian = 5,
    Portuguese = 6,
    Dutch = 7,
    Russian = 8,
    Japanese = 9,
    Korean = 10,
    Chinese = 11,
    Turkish = 12,
    Polish = 13,
};

// Unknown for a code of no listed language ("", "xx").
DeviceLanguage DeviceLanguageFromCode(std::string_view code);

// --- Names -------------------------------------------------------------------------------------

template <class E> struct EnumNames;

template <> struct EnumNames<EnumGamestatTypeStd> {
    static constexpr std::array<std::string_view, 13> kNames{
        "None",        "Score", "TimePlayedSecs", "Distance",
        "Death",       "Level", "LevelProgress",  "TimeSinceAppLaunchSecs",
        "Obstacle",    "Bonus", "NbGames",        "SoftCurrency",
        "HardCurrency"};
};

template <> struct EnumNames<EnumFloatFormat> {
    static constexpr std::array<std::string_view, 5> kNames{"None", "Int", "DurationSecs", "Distance",
                                                            "Float_F2"};
};

template <> struct EnumNames<EnumTextType> {
    static constexpr std::array<std::string_view, 29> kNames{"None",
                                                             "RateUs_Title_DidYouLike",
                                                             "RateUs_WriteMessage",
                                                             "RateUs_Rate",
                                                             "MenuSettings_Volume",
                                                             "MenuSettings_RateMe",
                                                             "GameOverPopup_TitleFailed",
                                                             "GameOverPopup_Score",
                                                             "GameOverPopup_Record",
                                                             "ScreenStartGame_Title",
                                                             "Gameplay_Zone",
                                                             "GameStatName_Score",
                                                             "GameStatName_GameDurationSecs",
                                                             "GameStatName_ZoneIdx",
                                                             "GameStatName_Distance",
                                                             "GameStatName_Perfect",
                                                             "GameStatName_PerfectConsecutive",
                                                             "MenuSettings_HowToPlay",
                                                             "Quest_Score",
                                                             "Quest_ChallengeN",
                                                             "MenuStats_Title",
                                                             "MenuStats_Best",
                                                             "MenuStats_AllTimes",
                                                             "MenuSettings_ButShowStats",
                                                             "GameStatName_Death",
                                                             "GameStatName_Level",
                                                             "GameOverPopup_TitleSuccess",
                                                             "Gameplay_HitCombo",
                                                             "GameStatName_LevelProgress"};
};

template <> struct EnumNames<SoundRef> {
    static constexpr std::array<std::string_view, 22> kNames{"None",
                                                             "Core_Achievement",
                                                             "Core_BigSuccess",
                                                             "Core_Buy",
                                                             "Core_CraftFeedback",
                                                             "Core_CraftSuccess",
                                                             "Core_Death",
                                                             "Core_DeathEnemy",
                                                             "Core_Equip",
                                                             "Core_Failure",
                                                             "Core_GatherHealth",
                                                             "Core_GatherRuby1",
                                                             "Core_GatherRuby10",
                                                             "Core_HumanHurt",
                                                             "Core_MoonFeedback",
                                                             "Core_MoonFeedbackB",
                                                             "Core_Sell",
                                                             "Core_SoftClick",
                                                             "Core_Spin",
                                                             "Core_SunFeedback",
                                                             "Core_WarningLowLife",
                                                             "Core_WindFeedback"};
};

template <> struct EnumNames<SoundStyle> {
    static constexpr std::array<std::string_view, 2> kNames{"Music", "SFX"};
};

template <> struct EnumNames<EffectType> {
    static constexpr std::array<std::string_view, 14> kNames{"None",
                                                             "FlyingTextScoreSmall",
                                                             "Blink",
                                                             "DefaultFirework",
                                                             "EnterFever",
                                                             "BlinkYellow",
                                                             "WindUp",
                                                             "TouchAStar",
                                                             "ExplosionCartoonSimple",
                                                             "GetSpeedBonus",
                                                             "GetCoin",
                                                             "Death",
                                                             "FlyingTextScoreNormal",
                                                             "FlyingText3D"};
};

template <> struct EnumNames<EnumAnimationHumanType> {
    static constexpr std::array<std::string_view, 9> kNames{"None",   "Idle",   "Walk",  "Run", "Dance1",
                                                            "Dance2", "Dance3", "Death", "Fail"};
};

template <> struct EnumNames<EnumAnimationParameterType> {
    static constexpr std::array<std::string_view, 3> kNames{"None", "Bool", "Trigger"};
};

template <> struct EnumNames<EnumEventToRecord> {
    static constexpr std::array<std::string_view, 2> kNames{"None", "HitCombo"};
};

template <> struct EnumNames<DeviceLanguage> {
    static constexpr std::array<std::string_view, 14> kNames{
        "Unknown", "English", "French",   "German", "Spanish", "Italian", "Portuguese",
        "Dutch",   "Russian", "Japanese", "Korean", "Chinese", "Turkish", "Polish"};
};

// Number of values of the enumeration.
template <class E> constexpr int EnumCount() {
    return static_cast<int>(EnumNames<E>::kNames.size());
}

template <class E> constexpr bool IsDefined(E value) {
    const int i = static_cast<int>(value);
    return i >= 0 && i < EnumCount<E>();
}

// The name of the value; the integer as text when the value is outside the enumeration.
template <class E> std::string EnumName(E value) {
    if (IsDefined(value)) {
        return std::string(EnumNames<E>::kNames[static_cast<size_t>(value)]);
    }
    return std::to_string(static_cast<int>(value));
}

// The value of that exact name (case-sensitive), or none.
template <class E> std::optional<E> ParseEnum(std::string_view name) {
    for (size_t i = 0; i < EnumNames<E>::kNames.size(); ++i) {
        if (EnumNames<E>::kNames[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// The value as an array index; throws std::out_of_range naming `argument` (and the value) when it
// is outside the enumeration.
template <class E> size_t CheckedIndex(E value, const char* argument) {
    if (!IsDefined(value)) {
        throw std::out_of_range(std::string(argument) + ": " + std::to_string(static_cast<int>(value)) +
                                " is not a value of the enumeration");
    }
    return static_cast<size_t>(value);
}
