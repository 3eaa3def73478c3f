#pragma once

#include "core/memory/MemoryRecord.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What the model needs of the memory-history service: its archive, its collectors, its write
// chain and its failure text. Bound to the main thread; creating one touches no file.
class MemoryHistory : public QObject {
    Q_OBJECT

public:
    explicit MemoryHistory(QObject* parent = nullptr) : QObject(parent) {}
    ~MemoryHistory() override = default;

    // The archive's records, in archive order; empty until load().
    virtual const std::vector<MemoryRecord>& records() const = 0;
    // Reads the archive once; a second call does nothing. Throws the store's error.
    virtual QCoro::Task<> load() = 0;
    // Starts the collectors when the service observes live activity, has loaded and has no
    // failure; otherwise does nothing.
    virtual void start() = 0;
    virtual void stopCollectors() = 0;
    // Asked before every new record; while false, new records are dropped.
    virtual void setCollectionAllowed(std::function<bool()> allowed) = 0;
    // Waits for every queued archive write; never fails.
    virtual QCoro::Task<> finishWrites() = 0;
    // The storage failure, or why the history is off.
    virtual const std::optional<std::string>& failure() const = 0;

signals:
    // The archive was replaced.
    void recordsChanged();
    // Any state of the service changed, the archive included.
    void changed();
};

} // namespace kestrune
