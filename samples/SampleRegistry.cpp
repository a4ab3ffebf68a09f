/*
 * Keeps the samples in one list sorted by name; Add refuses a name already taken and notes it
 * among the duplicates, and the other methods read the same registry.
 */
#include "samples/SampleRegistry.h"

#include <algorithm>

namespace {

// Function-local, so that registrations from other files' static initialisers find it made.
struct Registry {
    std::vector<SampleEntry> samples;
    std::vector<std::string> duplicates;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

bool SampleRegistry::Add(const std::string& name, const std::string& summary, SampleBuilder build) {
    Registry& r = TheRegistry();
    if (Find(name) != nullptr) {
        r.duplicates.push_back(name);
        return false;
    }
    SampleEntry entry{name, summary, build};
    // Inserting at the upper bound keeps the list in order without sorting it again.
    const auto at =
        std::upper_bound(r.samples.begin(), r.samples.end(), entry,
                         [](const SampleEntry& a, const SampleEntry& b) { return a.name < b.name; });
    r.samples.insert(at, std::move(entry));
    return true;
}

const std::vector<SampleEntry>& SampleRegistry::All() {
    return TheRegistry().samples;
}

const SampleEntry* SampleRegistry::Find(const std::string& name) {
    for (const SampleEntry& s : TheRegistry().samples) {
        if (s.name == name) {
            // Points into the list, so it holds only until the next successful Add, which may move
            // the entries.
            return &s;
        }
    }
    return nullptr;
}

const std::vector<std::string>& SampleRegistry::Duplicates() {
    return TheRegistry().duplicates;
}
