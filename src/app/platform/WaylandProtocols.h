#pragma once

#include <wayland-client-core.h>

namespace kestrune::WaylandProtocols {

// The interfaces of the compositor's clipboard for background programs, as their published
// protocol definitions give each request and event, in order: wlroots' data-control
// (zwlr_data_control_*_v1, version 2) and its successor of the same shape
// (ext_data_control_*_v1, version 1). The primary selection's messages are described only so
// that the opcodes after them stay right: this program never uses them.
struct DataControl {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
};

extern const DataControl wlrDataControl;
extern const DataControl extDataControl;

// Opcodes of the data-control requests and events this program sends or handles.
namespace DataControlMessage {
inline constexpr unsigned createDataSource = 0;
inline constexpr unsigned getDataDevice = 1;
inline constexpr unsigned managerDestroy = 2;
inline constexpr unsigned setSelection = 0;
inline constexpr unsigned deviceDestroy = 1;
inline constexpr unsigned sourceOffer = 0;
inline constexpr unsigned sourceDestroy = 1;
inline constexpr unsigned offerReceive = 0;
inline constexpr unsigned offerDestroy = 1;
// Events.
inline constexpr unsigned dataOffer = 0;
inline constexpr unsigned selection = 1;
inline constexpr unsigned finished = 2;
inline constexpr unsigned primarySelection = 3;
inline constexpr unsigned offered = 0;
inline constexpr unsigned send = 0;
inline constexpr unsigned cancelled = 1;
} // namespace DataControlMessage

// wlroots' list of toplevel windows (zwlr_foreign_toplevel_manager_v1, version 3).
extern const wl_interface toplevelManager;
extern const wl_interface toplevelHandle;

namespace ToplevelMessage {
inline constexpr unsigned stop = 0;
inline constexpr unsigned handleDestroy = 7;
// Events.
inline constexpr unsigned toplevel = 0;
inline constexpr unsigned managerFinished = 1;
inline constexpr unsigned appID = 1;
inline constexpr unsigned state = 4;
inline constexpr unsigned done = 5;
inline constexpr unsigned closed = 6;
// A toplevel's state that means it has the focus.
inline constexpr unsigned activated = 2;
} // namespace ToplevelMessage

} // namespace kestrune::WaylandProtocols
