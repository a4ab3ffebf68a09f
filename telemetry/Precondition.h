#pragma once
// The kit's argument guard: an absent object is a caller error, raised as std::invalid_argument
// with a fixed message.

#include <stdexcept>
#include <string>
#include <string_view>

namespace telemetry {

class Precondition {
public:
    // `object` is anything that tests as false when absent: a pointer, a smart pointer, an optional,
    // a callback, a TextArg.
    template <class T> static void CheckNotNull(const T& object) { CheckNotNull(object, "Object is null"); }

    template <class T> static void CheckNotNull(const T& object, std::string_view errorMessage) {
        if (!object) {
            throw std::invalid_argument(std::string(errorMessage));
        }
    }
};

} // namespace telemetry
