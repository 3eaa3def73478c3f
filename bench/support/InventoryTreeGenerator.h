#pragma once

#include <string>

namespace kestrune::bench {

inline constexpr int bundleCount = 1000;
inline constexpr int definitionCount = 500;

// A generated inventory in a new folder under $TMPDIR (or /tmp), removed with everything in it
// when the object ends: bundleCount application bundles in ten group folders below
// "Applications", half of them one level deeper, every third Info.plist binary, each bundle
// holding folders a search must not enter; and definitionCount launchd definitions in
// "LaunchAgents", every third binary. Deterministic apart from the root's name.
struct GeneratedInventory {
    std::string root;
    std::string applications;
    std::string agents;

    GeneratedInventory();
    ~GeneratedInventory();
    GeneratedInventory(const GeneratedInventory&) = delete;
    GeneratedInventory& operator=(const GeneratedInventory&) = delete;
};

} // namespace kestrune::bench
