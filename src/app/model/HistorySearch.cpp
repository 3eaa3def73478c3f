/*
 * Supplies a history search that does nothing: registering leaves the shortcut unavailable, and
 * show() keeps the base class's empty body.
 */
#include "app/model/HistorySearch.h"

namespace kestrune {

namespace {

class NoHistorySearch final : public HistorySearch {
public:
    void registerShortcut() override {}
    bool shortcutAvailable() const override { return false; }
    void stop() override {}
};

} // namespace

std::unique_ptr<HistorySearch> HistorySearch::unavailable(AppModel&) {
    return std::make_unique<NoHistorySearch>();
}

} // namespace kestrune
