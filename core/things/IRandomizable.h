#pragma once
// Something that takes part in a weighted random choice: its weight is RandomChance.

class IRandomizable {
public:
    virtual ~IRandomizable() = default;
    virtual float RandomChance() const = 0;
};
