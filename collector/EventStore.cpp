/*
 * Turns the loosely typed values of a result row into plain numbers and texts, whichever type a
 * store handed back. NULL becomes zero or an empty text, so a caller that must tell them apart
 * asks IsNull first. The number readers throw at a text rather than parse it.
 */
#include "collector/EventStore.h"

#include <cmath>

namespace collector {

std::int64_t AsInt(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3, where a bare
        // cast would give 2.
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    throw StoreError("a column expected to hold a number holds a text");
}

double AsDouble(const SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return 0.0;
    }
    throw StoreError("a column expected to hold a number holds a text");
}

std::string AsText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return std::to_string(*d);
    }
    return {};
}

bool IsNull(const SqlValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

} // namespace collector
