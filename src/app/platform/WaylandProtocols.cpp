/*
 * Describes two clipboard protocols and a window-list protocol to libwayland, which packs requests
 * and unpacks events by these tables. A message's opcode is its index in its array, so the order
 * here has to agree with the constants in the header. The types arrays link the interfaces to one
 * another and decide what kind of proxy a new object becomes. The wlr and ext families have the
 * same layout, so a caller picks one DataControl and uses the same opcodes with either.
 */
#include "app/platform/WaylandProtocols.h"

#include <wayland-client-protocol.h>

namespace kestrune::WaylandProtocols {

namespace {

// Each message's signature spells its arguments (s string, h file descriptor, o object, n new
// object, i integer, a array; "?" may be null; a leading number is the version that added it),
// and its types name the interface of each object argument (arrays wl_message takes unconst).
extern const wl_interface wlrManager;
extern const wl_interface wlrDevice;
extern const wl_interface wlrSource;
extern const wl_interface wlrOffer;
extern const wl_interface extManager;
extern const wl_interface extDevice;
extern const wl_interface extSource;
extern const wl_interface extOffer;

// One entry per argument, null where the argument is no object; the longest signature that points
// here, "sh", needs two of these five.
const wl_interface* nothing[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

const wl_interface* wlrManagerCreateSource[] = {&wlrSource};
const wl_interface* wlrManagerGetDevice[] = {&wlrDevice, &wl_seat_interface};
const wl_interface* wlrSourceArgument[] = {&wlrSource};
const wl_interface* wlrOfferArgument[] = {&wlrOffer};

const wl_message wlrManagerRequests[] = {
    {"create_data_source", "n", wlrManagerCreateSource},
    {"get_data_device", "no", wlrManagerGetDevice},
    {"destroy", "", nothing},
};
const wl_message wlrDeviceRequests[] = {
    {"set_selection", "?o", wlrSourceArgument},
    {"destroy", "", nothing},
    {"set_primary_selection", "2?o", wlrSourceArgument},
};
// data_offer creates the offer's proxy first; selection then refers to that same offer, or to null
// when the clipboard is empty.
const wl_message wlrDeviceEvents[] = {
    {"data_offer", "n", wlrOfferArgument},
    {"selection", "?o", wlrOfferArgument},
    {"finished", "", nothing},
    {"primary_selection", "2?o", wlrOfferArgument},
};
// Both families share the source and offer tables: no argument in them is an object, so no
// family's interface has to be named.
const wl_message sourceRequests[] = {
    {"offer", "s", nothing},
    {"destroy", "", nothing},
};
// The descriptor that comes with send belongs to the handler, which has to close it for the
// pasting program to see the end of the data.
const wl_message sourceEvents[] = {
    {"send", "sh", nothing},
    {"cancelled", "", nothing},
};
// libwayland duplicates the descriptor given to receive, so the caller still has to close its own
// copy.
const wl_message offerRequests[] = {
    {"receive", "sh", nothing},
    {"destroy", "", nothing},
};
const wl_message offerEvents[] = {
    {"offer", "s", nothing},
};

// The numbers are the version, the request count and, after the requests, the event count.
// libwayland cannot see an array's length, so a message added to an array needs its count raised
// too.
const wl_interface wlrManager = {"zwlr_data_control_manager_v1", 2, 3, wlrManagerRequests, 0,
                                 nullptr};
const wl_interface wlrDevice = {"zwlr_data_control_device_v1", 2, 3, wlrDeviceRequests, 4,
                                wlrDeviceEvents};
const wl_interface wlrSource = {"zwlr_data_control_source_v1", 1, 2, sourceRequests, 2,
                                sourceEvents};
const wl_interface wlrOffer = {"zwlr_data_control_offer_v1", 1, 2, offerRequests, 1, offerEvents};

const wl_interface* extManagerCreateSource[] = {&extSource};
const wl_interface* extManagerGetDevice[] = {&extDevice, &wl_seat_interface};
const wl_interface* extSourceArgument[] = {&extSource};
const wl_interface* extOfferArgument[] = {&extOffer};

const wl_message extManagerRequests[] = {
    {"create_data_source", "n", extManagerCreateSource},
    {"get_data_device", "no", extManagerGetDevice},
    {"destroy", "", nothing},
};
// The third request needs no version prefix, since version 1 already has it; its index is 2, as in
// the wlr table.
const wl_message extDeviceRequests[] = {
    {"set_selection", "?o", extSourceArgument},
    {"destroy", "", nothing},
    {"set_primary_selection", "?o", extSourceArgument},
};
const wl_message extDeviceEvents[] = {
    {"data_offer", "n", extOfferArgument},
    {"selection", "?o", extOfferArgument},
    {"finished", "", nothing},
    {"primary_selection", "?o", extOfferArgument},
};

const wl_interface extManager = {"ext_data_control_manager_v1", 1, 3, extManagerRequests, 0,
                                 nullptr};
const wl_interface extDevice = {"ext_data_control_device_v1", 1, 3, extDeviceRequests, 4,
                                extDeviceEvents};
const wl_interface extSource = {"ext_data_control_source_v1", 1, 2, sourceRequests, 2,
                                sourceEvents};
const wl_interface extOffer = {"ext_data_control_offer_v1", 1, 2, offerRequests, 1, offerEvents};

const wl_interface* handleArgument[] = {&toplevelHandle};
const wl_interface* seatArgument[] = {&wl_seat_interface};
const wl_interface* outputArgument[] = {&wl_output_interface};
// "oiiii" takes five entries: the surface, then a null for each integer.
const wl_interface* rectangleArguments[] = {&wl_surface_interface, nullptr, nullptr,
                                                  nullptr, nullptr};

const wl_message toplevelManagerRequests[] = {
    {"stop", "", nothing},
};
const wl_message toplevelManagerEvents[] = {
    {"toplevel", "n", handleArgument},
    {"finished", "", nothing},
};
// destroy has index 7, the header's handleDestroy; the version 2 requests come after it, so the
// earlier opcodes hold.
const wl_message toplevelHandleRequests[] = {
    {"set_maximized", "", nothing},
    {"unset_maximized", "", nothing},
    {"set_minimized", "", nothing},
    {"unset_minimized", "", nothing},
    {"activate", "o", seatArgument},
    {"close", "", nothing},
    {"set_rectangle", "oiiii", rectangleArguments},
    {"destroy", "", nothing},
    {"set_fullscreen", "2?o", outputArgument},
    {"unset_fullscreen", "2", nothing},
};
const wl_message toplevelHandleEvents[] = {
    {"title", "s", nothing},
    {"app_id", "s", nothing},
    {"output_enter", "o", outputArgument},
    {"output_leave", "o", outputArgument},
    {"state", "a", nothing},
    {"done", "", nothing},
    {"closed", "", nothing},
    {"parent", "3?o", handleArgument},
};

} // namespace

const DataControl wlrDataControl = {&wlrManager, &wlrDevice, &wlrSource, &wlrOffer};
const DataControl extDataControl = {&extManager, &extDevice, &extSource, &extOffer};

// These two stand outside the unnamed namespace because the header declares them extern; the
// tables above already point to toplevelHandle through that declaration.
const wl_interface toplevelManager = {"zwlr_foreign_toplevel_manager_v1", 3, 1,
                                      toplevelManagerRequests, 2, toplevelManagerEvents};
const wl_interface toplevelHandle = {"zwlr_foreign_toplevel_handle_v1", 3, 10,
                                     toplevelHandleRequests, 8, toplevelHandleEvents};

} // namespace kestrune::WaylandProtocols
