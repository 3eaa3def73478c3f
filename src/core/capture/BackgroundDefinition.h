#pragma once

#include "core/journal/BackgroundItem.h"
#include "core/platform/PropertyList.h"

#include <map>
#include <string>
#include <vector>

// How the contents of one launchd definition become the comparable parts of a background item,
// and how a change of a definition is described. Every function is pure and may be called from
// any thread; the tables are built once and never change.
namespace kestrune::BackgroundDefinition {

// The dictionary a property-list reader returns for one definition file.
using Definition = PlistValue::Dictionary;

// The 20 fingerprinted definition keys, in their fixed order. "Label" is not among them.
const std::vector<std::string>& keys();

// The label of each safe-settings key in English (exactly the five safe-settings keys).
const std::map<std::string, std::string>& labels();

// The label shown for any definition key, in the person's language: the safe-settings labels, the
// labels of the other described keys ("Program" is "Executable", ...), else the key itself.
std::string label(const std::string& key);

// Key → 64 lower-case hexadecimal digits of the SHA-256 digest of the canonical JSON text of the
// key's value. "RunAtLoad", "KeepAlive" and "Disabled" count as false when absent, so they always
// have an entry. A value that has no JSON form (a real that is not finite, anywhere inside it)
// leaves its key out, silently.
std::map<std::string, std::string> fingerprints(const Definition& definition);

// Key → display text of the settings that may be shown: "RunAtLoad", "Disabled" and "KeepAlive"
// always ("Yes", "No", or "Conditional" for a KeepAlive dictionary), "StartInterval" and
// "ThrottleInterval" only when they are finite numbers of at least 0.
std::map<std::string, std::string> safeSettings(const Definition& definition);

// The keys whose fingerprints differ, a key on one side only included, in ascending order. Empty
// when either item has no fingerprints.
std::vector<std::string> changedKeys(const BackgroundItem& before, const BackgroundItem& after);

// A safe setting's stored value as the person reads it: "Yes", "No" and "Conditional" in their
// language, a number as it is.
std::string shownSetting(const std::string& value);

// One user-facing text per changed key, in the order of changedKeys: "<label>: <before> → <after>"
// when both sides show a different safe setting for the key, "<label> changed" otherwise.
std::vector<std::string> changeDescriptions(const BackgroundItem& before,
                                            const BackgroundItem& after);

} // namespace kestrune::BackgroundDefinition
