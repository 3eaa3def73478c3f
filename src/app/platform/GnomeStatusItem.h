#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <string_view>

namespace kestrune {

class ShellCaller;

// What the top-bar item shows: one of "recording", "paused", "capturing" and "error", and the
// tray icon's tooltip.
struct StatusItemStatus {
    QString state;
    QString tooltip;

    bool operator==(const StatusItemStatus&) const = default;
};

// One row of the item's menu, as the tray icon's menu has it.
struct StatusItemAction {
    QString id;
    QString label;
    bool enabled = true;

    bool operator==(const StatusItemAction&) const = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemAction& action);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemAction& action);

// The item's state for the tray icon's symbol (AppModel::menuSymbol()); an unknown symbol is
// "recording", the symbol of the plain recording state.
QString statusItemState(std::string_view traySymbol);

// What the item shows and offers, read each time the shell asks.
class StatusItemSource {
public:
    virtual ~StatusItemSource() = default;
    virtual StatusItemStatus status() const = 0;
    virtual QList<StatusItemAction> actions() const = 0;
};

// The object the GNOME Shell extension's top-bar item talks to. Every method is refused with
// AccessDenied unless the caller owns the shell's name (ShellCaller). A registration lasts while
// the connection that made it is on the bus and has not unregistered; the requests (open the
// panel at a point, run a row) are handed on as signals, and the state is read from the source.
// Bound to the main thread; calls arrive through its event loop.
class GnomeStatusItem final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Kestrune.GnomeShell.StatusItem")

public:
    static constexpr const char* objectPath = "/org/kestrune/Kestrune/GnomeShell/StatusItem";
    static constexpr const char* interfaceName = "org.kestrune.Kestrune.GnomeShell.StatusItem";

    // `caller` must outlive the object.
    explicit GnomeStatusItem(const ShellCaller& caller, QObject* parent = nullptr);
    ~GnomeStatusItem() override;

    // Exports the object on `bus`; false without a bus or when the path is taken.
    bool publish(QDBusConnection bus);

    // Where the state and the rows come from; null until the windows exist (GetStatus then
    // fails and no row is offered). Must outlive its use or be set back to null.
    void setSource(const StatusItemSource* source);
    // Reads the source again and tells the shell (StatusChanged) when the state or the tooltip
    // changed.
    void refresh();

    // Whether the shell's item shows now.
    bool registered() const { return !registrant_.isEmpty(); }

public slots:
    // The methods on the bus, named in the bus's convention.
    Q_SCRIPTABLE void RegisterStatusItem();
    Q_SCRIPTABLE void UnregisterStatusItem();
    Q_SCRIPTABLE QString GetStatus(QString& tooltip);
    Q_SCRIPTABLE void ShowPanel(int x, int y);
    Q_SCRIPTABLE QList<kestrune::StatusItemAction> GetActions();
    Q_SCRIPTABLE void TriggerAction(const QString& id);

signals:
    Q_SCRIPTABLE void StatusChanged(const QString& state, const QString& tooltip);

    void registeredChanged(bool registered);
    // The panel should open with its top centred under `point`, in the shell's logical
    // coordinates.
    void showPanelRequested(QPoint point);
    // The row `id`, one of the source's enabled rows, should run.
    void actionRequested(const QString& id);

private:
    void endRegistration(const QString& registrant);

    const ShellCaller& caller_;
    const StatusItemSource* source_ = nullptr;
    QDBusConnection bus_;
    bool exported_ = false;
    QDBusServiceWatcher registrantWatch_;
    QString registrant_;
    // What the shell was last told.
    StatusItemStatus told_;
};

} // namespace kestrune

Q_DECLARE_METATYPE(kestrune::StatusItemAction)
