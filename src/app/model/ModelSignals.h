#pragma once

#include "app/model/AppModel.h"

#include <initializer_list>

namespace kestrune {

// The model's change signals that AppModel::busy() follows.
inline constexpr std::initializer_list<void (AppModel::*)()> busySignals = {
    &AppModel::loadedChanged,
    &AppModel::isCheckingRecommendedAccessChanged,
    &AppModel::isScanningChanged,
    &AppModel::isSavingChanged,
    &AppModel::isReadingImportChanged,
    &AppModel::isPreparingSnapshotChanged,
    &AppModel::saveSnapshotPresentedChanged,
    &AppModel::folderManagerPresentedChanged,
    &AppModel::isManagingFoldersChanged,
};

// Calls `slot` of `receiver` at each change of the model that `busy()` or one of `more` signals.
template <class Receiver, class Slot>
void connectBusyChanges(AppModel& model, Receiver* receiver, Slot slot,
                        std::initializer_list<void (AppModel::*)()> more) {
    for (auto signal : busySignals) {
        QObject::connect(&model, signal, receiver, slot);
    }
    for (auto signal : more) {
        QObject::connect(&model, signal, receiver, slot);
    }
}

} // namespace kestrune
