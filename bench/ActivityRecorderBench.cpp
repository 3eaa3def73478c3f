// The activity recorder at its full 2,000 records: one record() (append, drop the oldest, write
// the whole file) next to an atomic write of the same bytes, which is what any recorder must do at
// least, and next to encoding the whole list, which the recorder avoids. ActivityRatios sets the
// figures side by side; target: record at most 2× write.

#include "core/activity/ActivityFile.h"
#include "core/activity/PowerActivityMonitor.h"
#include "core/platform/Files.h"
#include "support/FakeSleepWakeCenter.h"
#include "support/ManualTiming.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// Depends on the step alone, so batteryAt(step - 1) in one record repeats exactly the observation
// of the step before. The number stays between 20 and 99 for steps from 0 up: step 41 gives true,
// 61, false.
BatteryObservation batteryAt(int step) {
    return BatteryObservation::make(step % 3 != 0, 20 + step % 80, step % 3 == 1, false);
}

// Neighbouring steps always differ in name, band, channel and signal, which lets step and step + 1
// stand for a change of network. Step 16 gives "Office Network 2" on 5 GHz at -56 dBm, step 17
// "Office Network 3" on 2.4 GHz at -57 dBm.
WiFiContext wifiNetwork(int step) {
    return WiFiContext{.networkName = "Office Network " + std::to_string(step % 7),
                       .band = step % 2 == 0 ? "5 GHz" : "2.4 GHz",
                       .channel = step % 2 == 0 ? 36 : 6,
                       .security = "WPA2 Personal",
                       .signalDBM = -40 - step % 40,
                       .linkRateMbps = 866.7};
}

// Sizes a 16:9 screen at scale 2 in whole numbers, multiplying before dividing because 9 / 16
// alone would be 0. A width of 3840 gives 2160 pixels of height and 1920 × 1080 logical; widths
// that are multiples of 32 lose nothing to rounding.
DisplayContext displayOf(int width) {
    return DisplayContext{.pixelWidth = width,
                          .pixelHeight = width * 9 / 16,
                          .logicalWidth = width / 2,
                          .logicalHeight = width * 9 / 32,
                          .scale = 2,
                          .refreshRate = 60,
                          .builtIn = false};
}

// A record as a busy day produces them, cycling through every kind a recorder makes, each with
// the payload its producer fills in.
SystemActivity realisticRecord(int step) {
    // Records are 97.25 seconds apart, so a list built by rising step is in time order, and later
    // steps continue it.
    const Date time(700'000'000.0 + step * 97.25);
    const Date earlier = time.addingSeconds(-1800.5);
    auto record = SystemActivity::make(Uuid::random(), time, Kind::sleepRequested);
    // The last digit of the step picks the kind and its payload, so 2,000 steps give 200 records
    // for each case. Case 0 keeps the kind set above; the others replace it.
    switch (step % 10) {
    case 0:
        record.powerObservation = batteryAt(step);
        break;
    case 1:
        record.kind = Kind::woke;
        record.powerObservation = batteryAt(step);
        record.observedSession =
            ObservedSession::make(earlier, time, batteryAt(step - 1), batteryAt(step));
        break;
    case 2:
        record.kind = Kind::batteryChanged;
        record.batteryActivity = BatteryActivity{
            BatteryActivity::Kind::switchedToBattery, batteryAt(step - 1),
            ObservedSession::make(earlier, time, batteryAt(step - 1), batteryAt(step)),
            batteryAt(step)};
        break;
    case 3: {
        record.kind = Kind::volumeChanged;
        auto volume =
            EnvironmentActivity::make("Backup " + std::to_string(step % 5),
                                      "/Volumes/Backup " + std::to_string(step % 5), step % 2 == 0);
        // Takes its name from the activity made above, so the two agree.
        volume.volume = VolumeContext{.name = volume.deviceName,
                                      .capacity = 2'000'398'934'016,
                                      .fileSystem = "ext4",
                                      .local = true,
                                      .internalDevice = false,
                                      .readOnly = false};
        record.environmentActivity = volume;
        break;
    }
    case 4: {
        record.kind = Kind::displayChanged;
        auto display = EnvironmentActivity::make("DELL U2720Q");
        display.display = displayOf(3840);
        display.previousDisplay = displayOf(2560);
        record.environmentActivity = display;
        break;
    }
    case 5: {
        record.kind = Kind::networkChanged;
        using State = NetworkConnectionState;
        // The two states differ only in the ethernet interface.
        record.networkChange = NetworkConnectionChange{
            State::make(State::Availability::available, {State::Interface::wifi}, false, false),
            State::make(State::Availability::available,
                        {State::Interface::wifi, State::Interface::ethernet}, false, false)};
        break;
    }
    case 6:
        record.kind = Kind::wifiChanged;
        record.wifiConnected = true;
        record.wifiContext = wifiNetwork(step);
        record.previousWiFi = wifiNetwork(step + 1);
        break;
    case 7:
        record.kind = Kind::bluetoothChanged;
        record.bluetoothChange = BluetoothConnectionChange::make(
            "Keyboard K380", false, "Keyboard", ObservedSession::make(earlier, time));
        break;
    case 8: {
        record.kind = Kind::thermalChanged;
        auto thermal = EnvironmentActivity::make("Mac");
        thermal.previousState = "fair";
        thermal.state = "serious";
        record.environmentActivity = thermal;
        break;
    }
    default:
        // Only steps ending in 9 get here, so the remainder is 9 or 19 and the two kinds take
        // turns: 9 and 29 here, 19 and 39 below.
        if (step % 20 == 9) {
            record.kind = Kind::lowPowerModeChanged;
            record.lowPowerModeEnabled = true;
            record.powerObservation = batteryAt(step);
        } else {
            record.kind = Kind::bluetoothPowerChanged;
            record.bluetoothPoweredOn = false;
        }
        break;
    }
    return record;
}

// The full list and its encoded text, shared by the benchmarks. The two must describe the same
// records, as the plain write uses the text while the recorder starts from the list.
class Fixture {
public:
    Fixture() {
        for (int step = 0; step < static_cast<int>(ActivityFile::recordLimit); ++step) {
            records.push_back(realisticRecord(step));
        }
        text = ActivityFile::encode(records);
    }

    bench::TemporaryFolder folder{"kestrune-activity-bench"};
    std::vector<SystemActivity> records;
    std::string text;
    // The iterations of each benchmark, for ActivityRatios.
    std::map<std::string, bench::IterationTimes> times;
};

// Built at the first call and kept until the program ends, which is how times stored by one
// benchmark reach ActivityRatios.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Keeps the iteration times under the given name, replacing those of an earlier run.
// ActivityRatios looks up "write" and "record" by these exact names. The size reported is that of
// the fixture's text, not of the file a benchmark wrote.
template <class Body> void timed(benchmark::State& state, const std::string& name, Body&& body) {
    fixture().times[name] = bench::timeIterations(state, body);
    state.counters["file_kB"] = static_cast<double>(fixture().text.size()) / 1e3;
}

void ActivityWriteBytesAtomically(benchmark::State& state) {
    const std::string path = fixture().folder.path() + "/written.json";
    timed(state, "write", [&] { Files::writeAtomically(path, fixture().text); });
}

// Not part of record(): what encoding every record on every write would add.
void ActivityEncode(benchmark::State& state) {
    std::string text;
    timed(state, "encode", [&] { text = ActivityFile::encode(fixture().records); });
}

void ActivityRecordAtFullFile(benchmark::State& state) {
    const std::string path = fixture().folder.path() + "/recorded/system-activity.json";
    // Has to come before the recorder is made, since the recorder starts from the list in this
    // file; a full one makes each new record push out the oldest.
    ActivityFile::write(path, fixture().records);
    FakeSleepWakeCenter center;
    // The callbacks add next to nothing to the timing: changes are ignored and a battery request
    // is answered at once with no reading. An error marks the benchmark as failed.
    PowerActivityMonitor recorder(
        path, center, [](const std::vector<SystemActivity>&) {},
        [&](const Error& error) { state.SkipWithError(error.what()); },
        [](SystemActivity::Kind, PowerActivityMonitor::BatteryDone done) { done(std::nullopt); });
    // Continues after the fixture's last step: with 2,000 records, step 2000 goes to the untimed
    // record and 2001 to 2050 to the 50 timed ones.
    int step = static_cast<int>(ActivityFile::recordLimit);
    // The first record after a start also encodes the list it read, once; this measures the
    // records after it.
    recorder.record(realisticRecord(step++));
    // Made ahead, so that only record() is timed.
    std::vector<SystemActivity> next;
    // One record for each timed call; a body run more often than this would read past the end of
    // the list.
    for (std::int64_t index = 0; index < state.max_iterations; ++index) {
        next.push_back(realisticRecord(step++));
    }
    std::size_t index = 0;
    timed(state, "record", [&] { recorder.record(std::move(next[index++])); });
    state.counters["records"] = static_cast<double>(recorder.records().size());
}

void ActivityRatios(benchmark::State& state) {
    auto& times = fixture().times;
    // Checked first because indexing the map with a missing name would add an empty entry and give
    // a meaningless ratio. "encode" is not required, as the ratio does not use it.
    if (!times.contains("write") || !times.contains("record")) {
        state.SkipWithError("run all the activity benchmarks together for the ratio");
        return;
    }
    // The library expects every benchmark to run its loop, even one that only reports counters.
    for (auto _ : state) {
    }
    // Medians keep a single slow disk write from deciding the ratio: 6 ms against 4 ms gives 1.5,
    // within the target of 2.
    state.counters["record_x_write"] = times["record"].median / times["write"].median;
    for (const auto& [name, iterations] : times) {
        state.counters[name + "_median_ms"] = iterations.median * 1e3;
        state.counters[name + "_worst_ms"] = iterations.worst * 1e3;
    }
}

// Manual time reports only what the timing helper measured, leaving out the setup; the fixed count
// gives each median the same number of iterations.
BENCHMARK(ActivityWriteBytesAtomically)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(ActivityEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(ActivityRecordAtFullFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
// Registered last because benchmarks run in the order of registration and this one needs the times
// of the others.
BENCHMARK(ActivityRatios)->Iterations(1);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
