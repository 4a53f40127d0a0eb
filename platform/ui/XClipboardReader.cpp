/*
 * Reads the CLIPBOARD selection as UTF-8 text over a connection opened for this one reading. The
 * owner is asked to convert it into a property of a hidden window, and the SelectionNotify event
 * says when it is there. A reply of type INCR switches to pieces: each new value of the property
 * is taken, which deletes it, and appended, until an empty piece ends the text. The connection,
 * replies and events are held by unique_ptrs, so every return disconnects and frees them.
 */
#include "platform/ui/XClipboardReader.h"

#include <poll.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform::ui {

namespace {

// Lets every early return of readXClipboard close the connection.
struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb allocates its replies and events with malloc, so they are released with free.
struct Free {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using Owned = std::unique_ptr<Reply, Free>;

// xcb_connect hands back a connection object even when it fails, so the error is checked; the
// unique_ptr disconnects the broken one. A null display name uses DISPLAY.
Connection connect() {
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        return nullptr;
    }
    return connection;
}

// Interns the atom, creating it when missing; NONE when the request failed.
xcb_atom_t atom(xcb_connection_t *connection, std::string_view name) {
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t ownerOf(xcb_connection_t *connection, xcb_atom_t selection) {
    const Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// The next event, waiting at most the patience for one; none when none came or the connection
// broke.
Owned<xcb_generic_event_t> nextEvent(xcb_connection_t *connection,
                                     std::chrono::milliseconds patience) {
    // The deadline is fixed once, so wakeups that bring no event do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // An event already queued is returned before any waiting.
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            return Owned<xcb_generic_event_t>(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection) != 0) {
            return nullptr;
        }
        // Sleeps until the socket is readable or the time left runs out, then polls again. With a
        // patience of 5000 ms and a wakeup at 1200 ms that brought no event, the next wait is
        // about 3800 ms.
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

// The property's whole value, deleted as it is read; none when it is not there.
Owned<xcb_get_property_reply_t> takeProperty(xcb_connection_t *connection, xcb_window_t window,
                                             xcb_atom_t property) {
    // A delete flag of 1 removes the property once it is read, which under INCR asks the owner for
    // the next piece. The length is counted in 32-bit units, so UINT32_MAX / 4 asks for the whole
    // value.
    return Owned<xcb_get_property_reply_t>(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, window, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr));
}

std::string valueOf(xcb_get_property_reply_t &reply) {
    return std::string(static_cast<const char *>(xcb_get_property_value(&reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(&reply)));
}

} // namespace

XClipboardReading readXClipboard(std::chrono::milliseconds patience, std::size_t limit) {
    const Connection owned = connect();
    if (!owned) {
        return {std::nullopt, "the display cannot be opened"};
    }
    xcb_connection_t *connection = owned.get();
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t incremental = atom(connection, "INCR");
    const xcb_atom_t property = atom(connection, "VORLUND_CLIPBOARD");
    // With no owner there is nothing to read: no text and no failure.
    if (ownerOf(connection, clipboard) == XCB_WINDOW_NONE) {
        return {};
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // The pieces of a large text are told by changes of the property.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A 1×1 input-only child of the root, never mapped. It exists only to receive the property and
    // its change events.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_convert_selection(connection, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(connection);

    // Whole seconds only: a patience of 2500 ms reads as "2 s".
    const std::string late = "the clipboard's owner did not answer within " +
                             std::to_string(patience.count() / 1000) + " s";
    const std::string tooLarge =
        "the clipboard's text is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
    for (;;) {
        Owned<xcb_generic_event_t> event = nextEvent(connection, patience);
        if (!event) {
            return {std::nullopt, late};
        }
        // The top bit marks an event sent by another client with SendEvent, which is how an owner
        // answers. Masking it lets that answer match.
        if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) {
            continue;
        }
        // The owner refused the conversion, so there is no text.
        if (reinterpret_cast<xcb_selection_notify_event_t &>(*event).property == XCB_ATOM_NONE) {
            return {}; // the owner has no text
        }
        break;
    }
    Owned<xcb_get_property_reply_t> reply = takeProperty(connection, window, property);
    if (!reply) {
        return {std::nullopt, "the clipboard's text could not be read"};
    }
    if (reply->type != incremental) {
        if (static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) > limit) {
            return {std::nullopt, tooLarge};
        }
        return {valueOf(*reply), {}};
    }
    // In pieces: deleting the property (as it was read) asks for each next one; an empty piece
    // ends the text.
    xcb_flush(connection);
    std::string text;
    for (;;) {
        Owned<xcb_generic_event_t> event = nextEvent(connection, patience);
        if (!event) {
            return {std::nullopt, late};
        }
        const auto &change = reinterpret_cast<xcb_property_notify_event_t &>(*event);
        // Only new values of the property count. The deletions from the reader's own takes also
        // notify, and are skipped here.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY || change.atom != property ||
            change.state != XCB_PROPERTY_NEW_VALUE) {
            continue;
        }
        reply = takeProperty(connection, window, property);
        if (!reply) {
            return {std::nullopt, "the clipboard's text could not be read"};
        }
        // Sends this piece's delete, asking for the next piece, before the text grows.
        xcb_flush(connection);
        if (xcb_get_property_value_length(reply.get()) == 0) {
            return {std::move(text), {}};
        }
        text += valueOf(*reply);
        // The limit is checked after each piece is appended, so the text can pass it by up to one
        // piece before it is refused.
        if (text.size() > limit) {
            return {std::nullopt, tooLarge};
        }
    }
}

} // namespace platform::ui
