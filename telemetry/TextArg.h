#pragma once
// A text argument that may be absent. Callers of the kit may have no text to give (an advertising
// identifier the platform never answered), and the kit refuses that where a text is required, with
// its fixed messages. Use only as a parameter type: it views the caller's text, which must outlive
// the call.

#include <optional>
#include <string>
#include <string_view>

namespace telemetry {

class TextArg {
public:
    TextArg(const char* text) : _present(text != nullptr), _text(text != nullptr ? text : "") {}
    TextArg(std::string_view text) : _present(true), _text(text) {}
    TextArg(const std::string& text) : _present(true), _text(text) {}
    // (A view of *text itself: a conditional with "" would make a temporary string to view.)
    TextArg(const std::optional<std::string>& text)
        : _present(text.has_value()), _text(text ? std::string_view(*text) : std::string_view()) {}
    TextArg(std::nullopt_t) : _present(false) {}

    explicit operator bool() const { return _present; }
    std::string_view View() const { return _text; }

private:
    bool _present;
    std::string_view _text;
};

} // namespace telemetry
