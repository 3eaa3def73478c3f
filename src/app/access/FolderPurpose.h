#pragma once

#include "core/platform/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace kestrune {

// What a granted folder is observed for. Views label the purposes themselves.
enum class FolderPurpose { applications, launchAgents, launchDaemons, storage };

template <> struct RawValues<FolderPurpose> {
    static constexpr std::pair<FolderPurpose, std::string_view> table[] = {
        {FolderPurpose::applications, "applications"},
        {FolderPurpose::launchAgents, "launchAgents"},
        {FolderPurpose::launchDaemons, "launchDaemons"},
        {FolderPurpose::storage, "storage"}};
};

} // namespace kestrune
