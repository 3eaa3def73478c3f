/*
 * Takes the shell's clipboard reports off the bus and stores them in `reports_`, which also learns
 * whether a shell is there to send them. The constructor sets that presence once and then follows
 * ownerChanged; a report can arrive only after publish has exported the object.
 */
#include "app/platform/GnomeShellClipboard.h"

#include "app/platform/ShellCaller.h"
#include "core/memory/ShellClipboardReports.h"

namespace kestrune {

GnomeShellClipboard::GnomeShellClipboard(const ShellCaller& caller, ShellClipboardReports& reports,
                                         QObject* parent)
    : QObject(parent), caller_(caller), reports_(reports) {
    // While no shell is on the bus, the X11 reader waits for no report.
    reports_.setShellPresent(!caller_.owner().isEmpty());
    connect(&caller_, &ShellCaller::ownerChanged, this,
            [this](const QString& owner) { reports_.setShellPresent(!owner.isEmpty()); });
}

bool GnomeShellClipboard::publish(QDBusConnection bus) {
    // Exports only slots marked Q_SCRIPTABLE, so a slot added without that mark stays unreachable
    // from the bus.
    return bus.registerObject(QString::fromLatin1(path), this,
                              QDBusConnection::ExportScriptableSlots);
}

void GnomeShellClipboard::ClipboardChanged(const QString& sourceKind, const QString& focusAppId,
                                           const QString& wmClass, const QString& gtkApplicationId,
                                           bool focusIsX11, qlonglong monotonicMicroseconds) {
    // Has to come before the report is stored: a refused call leaves `reports_` as it was.
    if (!caller_.admits(*this)) {
        return;
    }
    reports_.add({sourceKind.toStdString(), focusAppId.toStdString(), wmClass.toStdString(),
                  gtkApplicationId.toStdString(), focusIsX11,
                  static_cast<std::int64_t>(monotonicMicroseconds)});
}

} // namespace kestrune
