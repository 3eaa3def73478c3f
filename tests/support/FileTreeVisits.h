/*
 * Turns the kind of a file tree visit into a short fixed word that tests can compare.
 */
#pragma once

#include "core/platform/FileTree.h"

#include <string>

namespace kestrune {

// A visit's kind as the walk tests describe it.
inline std::string visitName(FileTree::Visit visit) {
    using Visit = FileTree::Visit;
    switch (visit) {
    case Visit::directory:
        return "directory";
    case Visit::directoryEnd:
        return "end";
    case Visit::unreadableDirectory:
        return "unreadable";
    case Visit::cycle:
        return "cycle";
    case Visit::noStatus:
        return "no status";
    case Visit::file:
        return "file";
    case Visit::symlink:
        return "symlink";
    case Visit::other:
        return "other";
    }
    // Reached only by a value outside the cases above; without a default, compilers can warn about
    // an enumerator left out.
    return "?";
}

} // namespace kestrune
