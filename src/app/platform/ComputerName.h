#pragma once

#include <QCoroTask>
#include <QDBusConnection>

#include <optional>
#include <string>

namespace kestrune {

// The computer's name as people see it: the pretty name when it is set, else the host name,
// else "This Computer".
std::string chooseComputerName(const std::optional<std::string>& prettyName,
                               const std::string& hostName);

// Asks systemd-hostnamed on `bus` for the pretty name, waiting at most one second, without
// blocking the caller's thread; falls back as chooseComputerName does.
QCoro::Task<std::string> lookUpComputerName(QDBusConnection bus, std::string hostName);
// The same on the system bus with this machine's host name.
QCoro::Task<std::string> lookUpComputerName();

} // namespace kestrune
