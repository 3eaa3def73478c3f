#pragma once

#include "app/model/AppModel.h"

#include <memory>
#include <utility>

namespace kestrune::bench {

// The model the window benchmarks show: over `services`, at `clock`'s time, holding `journal` and
// showing the whole history, as the outside series' program shows it.
inline std::unique_ptr<AppModel> wholeHistoryModel(Preferences& preferences,
                                                   ModelServices& services, Clock& clock,
                                                   Journal journal) {
    AppModelArguments arguments;
    arguments.dataHome = "/nonexistent/kestrune-bench";
    arguments.clock = &clock;
    auto model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
    model->setRange("all");
    model->setJournal(std::move(journal));
    return model;
}

} // namespace kestrune::bench
