#pragma once

#include <QProcess>
#include <QStandardPaths>

#include <string>

namespace kestrune {

// An Xvfb server of the caller's own; the display it took is read from its first line. No display
// when Xvfb is not installed. It never resets: a client connecting while it resets, after its last
// one left, would be refused.
class XvfbServer {
public:
    XvfbServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            return;
        }
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine()) {
            process_.waitForReadyRead(60'000);
        }
        const QByteArray line = process_.readLine().trimmed();
        if (!line.isEmpty()) {
            display_ = ":" + line.toStdString();
        }
    }
    ~XvfbServer() {
        process_.terminate();
        process_.waitForFinished();
    }
    const std::string& display() const { return display_; }

private:
    QProcess process_;
    std::string display_;
};

} // namespace kestrune
