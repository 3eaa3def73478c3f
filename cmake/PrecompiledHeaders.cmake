# Precompiled headers: the standard, Qt, QCoro and test-framework headers most files include are
# parsed once per target instead of once per file. Only headers from outside the project are
# listed, so a change to our own code never rebuilds a precompiled header.
set(KESTRUNE_PCH_STANDARD
    <algorithm> <array> <chrono> <cstddef> <cstdint> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(KESTRUNE_PCH_QT
    <QObject> <QString> <QPointer> <QTimer> <QWidget> <QLabel> <QBoxLayout> <QPainter>
    <QDBusConnection> <QDBusMessage> <QCoroTask> <QCoroFuture>)

option(KESTRUNE_PRECOMPILE_HEADERS "Precompile the most included library headers" ON)

# kestrune_precompile_headers(<target> [QT] [QTEST] [GTEST] [BENCHMARK])
function(kestrune_precompile_headers target)
    if(NOT KESTRUNE_PRECOMPILE_HEADERS)
        return()
    endif()
    cmake_parse_arguments(arg "QT;QTEST;GTEST;BENCHMARK" "" "" ${ARGN})
    set(headers ${KESTRUNE_PCH_STANDARD})
    if(arg_QT)
        list(APPEND headers ${KESTRUNE_PCH_QT})
    endif()
    if(arg_QTEST)
        list(APPEND headers <QTest> <QSignalSpy>)
    endif()
    if(arg_GTEST)
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    if(arg_BENCHMARK)
        list(APPEND headers <benchmark/benchmark.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
