#pragma once
// Designer-defined custom data of a track and of its markers: a description lists the property
// names by kind, a handler holds their values, and both are written in the text format of
// JsonFormat (the Int names first, then Float, Text and Bool, each in list order).

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace music {

struct CustomDataDescription {
    std::vector<std::string> Int;
    std::vector<std::string> Float;
    std::vector<std::string> Text;
    std::vector<std::string> Bool;

    // Every described property at its default value (0, 0, the empty text, False); {} when none.
    std::string FormatToJson() const;
};

class CustomDataHandler {
public:
    // Every described property at its default. A name listed twice in one list is refused
    // (std::invalid_argument naming it).
    explicit CustomDataHandler(const CustomDataDescription& description);
    // The described properties with their values read from `json`.
    CustomDataHandler(const CustomDataDescription& description, std::string_view json);

    // The described properties this handler holds, with its values.
    static std::string ToJson(const CustomDataDescription& description, const CustomDataHandler& handler);

    std::map<std::string, int> IntValues;
    std::map<std::string, float> FloatValues;
    std::map<std::string, std::string> TextValues;
    std::map<std::string, bool> BoolValues;
};

} // namespace music
