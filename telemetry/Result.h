#pragma once
// The outcome of one HTTP query of the kit: success with the response body, or failure with the
// transport or HTTP error text. Only the text that matches the outcome is present.

#include <optional>
#include <string>

namespace telemetry {

class Result {
public:
    Result(bool isSuccess, std::string resultString) : _isSuccess(isSuccess) {
        (isSuccess ? _responseString : _errorString) = std::move(resultString);
    }

    bool IsSuccess() const { return _isSuccess; }
    const std::optional<std::string>& ResponseString() const { return _responseString; }
    const std::optional<std::string>& ErrorString() const { return _errorString; }

private:
    bool _isSuccess;
    std::optional<std::string> _responseString;
    std::optional<std::string> _errorString;
};

} // namespace telemetry
