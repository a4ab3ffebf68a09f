#pragma once
// The small text format of custom data: a flat object of "name":value pairs without spaces, for
// example {"speed":3,"label":"fast","on":True}. Floats are written in their shortest exact form
// with a dot (1.5, 0, 1E-05), booleans as True or False, texts between quotes. There is no
// escaping: a text holding one of { } , : " or a value equal to a property name does not read back.

#include <string>
#include <string_view>

namespace music {

class JsonFormat {
public:
    static std::string FormatInt(std::string_view name, int value);
    static std::string FormatText(std::string_view name, std::string_view value);
    static std::string FormatFloat(std::string_view name, float value);
    static std::string FormatBool(std::string_view name, bool value);

    // The piece after the first piece equal to `propName`, the text being cut at every { } , : and
    // " (empty pieces dropped); the empty text when `propName` is absent or the last piece.
    static std::string Extract(std::string_view propName, std::string_view json);
    // 0 when the extracted text is empty or not a number.
    static float ExtractFloat(std::string_view propName, std::string_view json);
    static int ExtractInt(std::string_view propName, std::string_view json);
    // True only for the text True in any case; false for anything else.
    static bool ExtractBool(std::string_view propName, std::string_view json);

    // The float as FormatFloat writes it.
    static std::string FloatText(float value);
};

} // namespace music
