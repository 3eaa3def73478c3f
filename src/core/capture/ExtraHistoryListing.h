#pragma once

#include "core/capture/AdditionalObservations.h"

#include <string>
#include <vector>

// What the readings of the extra history sources share.
namespace kestrune::AdditionalObservations::Listing {

// The scope cannot be trusted to be whole.
struct ListingFailed {};

// The entry being read is no longer there: it is left out, not the whole scope.
struct EntryVanished {};

// The error says the path is gone (ENOENT, ENOTDIR).
bool meansVanished(const FileError& error);

// The status of a path that was just listed, not following links; EntryVanished when it is gone.
FileStatus statusOfListed(FileSystem& files, const std::string& path);

// The names in a folder that was just listed; EntryVanished when it is gone or no folder any more.
std::vector<std::string> namesInListed(FileSystem& files, const std::string& path);

MetadataReport completeReport(std::string scope, std::vector<ObservedMetadata> items = {});

// Empty, with the issue "Additional history: could not completely inspect <scope>. No comparison
// was made."
MetadataReport incompleteReport(std::string scope);

} // namespace kestrune::AdditionalObservations::Listing
