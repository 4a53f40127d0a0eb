// Another program's copied text on the display DISPLAY names, as a desktop's clipboard program
// holds it: a thread with a connection of its own owns the CLIPBOARD selection and gives the
// text to whoever asks, as UTF-8, in pieces of a quarter of a megabyte (the INCR protocol) when
// it is longer than one piece, as such programs do past the largest request the server takes.
#pragma once

#include <poll.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace testsupport {

// Owns the CLIPBOARD selection through its own connection and window and answers requests on a
// thread that runs from construction until destruction. The destructor stops and joins that thread
// before it disconnects, because the thread uses the connection.
class XClipboardOwner {
public:
    // This is the most sent in one property. A 600000-byte text goes out as an INCR size, then
    // pieces of 262144, 262144 and 75712 bytes, then an empty piece.
    static constexpr std::size_t piece = 256 * 1024;

    explicit XClipboardOwner(std::string text) : _text(std::move(text)) {
        _connection = xcb_connect(nullptr, nullptr);
        // With no connection there is no window and no thread, so owning() stays false. The
        // destructor skips the join and still disconnects.
        if (xcb_connection_has_error(_connection) != 0) {
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
        _window = xcb_generate_id(_connection);
        // A 1x1 input-only window never shows anything; it exists only to own the selection and to
        // receive the requests.
        xcb_create_window(_connection, XCB_COPY_FROM_PARENT, _window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        _clipboard = atom("CLIPBOARD");
        _utf8 = atom("UTF8_STRING");
        _targets = atom("TARGETS");
        _incremental = atom("INCR");
        xcb_set_selection_owner(_connection, _window, _clipboard, XCB_CURRENT_TIME);
        // Setting the owner has no reply, so the owner is read back. Ownership counts only when
        // the server names this window.
        const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            _connection, xcb_get_selection_owner(_connection, _clipboard), nullptr));
        _owning = owner && owner->owner == _window;
        // The thread starts last, after every atom is set, because serve and answer read them.
        _serving = std::thread([this] { serve(); });
    }
    XClipboardOwner(const XClipboardOwner &) = delete;
    XClipboardOwner &operator=(const XClipboardOwner &) = delete;
    ~XClipboardOwner() {
        // serve sees the flag within its 50 ms poll and leaves its loop.
        _stop = true;
        if (_serving.joinable()) {
            _serving.join();
        }
        xcb_disconnect(_connection);
    }

    // Whether it owns the clipboard.
    bool owning() const { return _owning; }
    // How many asks for the text it has answered whole.
    int given() const { return _given; }

private:
    template <typename T> struct Free {
        void operator()(T *reply) const { std::free(reply); }
    };
    // xcb replies are allocated with malloc; Reply frees them with free on every path.
    template <typename T> using Reply = std::unique_ptr<T, Free<T>>;

    xcb_atom_t atom(std::string_view name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            _connection,
            xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        // A failed lookup yields XCB_ATOM_NONE.
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void notify(const xcb_selection_request_event_t &request, xcb_atom_t property) {
        xcb_selection_notify_event_t notice{};
        notice.response_type = XCB_SELECTION_NOTIFY;
        notice.time = request.time;
        notice.requestor = request.requestor;
        notice.selection = request.selection;
        notice.target = request.target;
        notice.property = property;
        // The notice tells the requestor which property holds the answer, or XCB_ATOM_NONE for a
        // refusal.
        xcb_send_event(_connection, 0, request.requestor, 0, reinterpret_cast<char *>(&notice));
    }

    void answer(const xcb_selection_request_event_t &request) {
        // A requestor that names no property gets the answer in the property named after the
        // target.
        const xcb_atom_t property =
            request.property != XCB_ATOM_NONE ? request.property : request.target;
        if (request.target == _targets) {
            // TARGETS answers with the two targets it offers, as 32-bit atoms.
            const xcb_atom_t targets[] = {_targets, _utf8};
            xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, 2, targets);
        } else if (request.target != _utf8) {
            notify(request, XCB_ATOM_NONE);
            return;
        } else if (_text.size() <= piece) {
            xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                _utf8, 8, static_cast<std::uint32_t>(_text.size()), _text.data());
            ++_given;
        } else {
            // The pieces follow as the requestor deletes the property.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Watching the requestor's property changes is what lets nextPiece see each deletion.
            xcb_change_window_attributes(_connection, request.requestor, XCB_CW_EVENT_MASK,
                                         &events);
            const auto size = static_cast<std::uint32_t>(_text.size());
            // The INCR property carries the whole text's size in bytes.
            xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                _incremental, 32, 1, &size);
            // Keying by requestor and property keeps parallel transfers apart; a new request from
            // the same pair starts again at 0.
            _sending[{request.requestor, property}] = 0;
        }
        notify(request, property);
    }

    void nextPiece(const xcb_property_notify_event_t &change) {
        const auto sending = _sending.find({change.window, change.atom});
        // Only a deletion of a property still being sent moves on. The new-value notices that this
        // code's own writes cause fall through here.
        if (change.state != XCB_PROPERTY_DELETE || sending == _sending.end()) {
            return;
        }
        const std::size_t from = sending->second;
        const std::size_t length = std::min(piece, _text.size() - from);
        xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, change.window, change.atom, _utf8,
                            8, static_cast<std::uint32_t>(length), _text.data() + from);
        // An empty piece marks the end, so the text counts as given only after it has been sent.
        if (length == 0) {
            _sending.erase(sending);
            ++_given;
        } else {
            sending->second = from + length;
        }
    }

    void serve() {
        pollfd descriptor{xcb_get_file_descriptor(_connection), POLLIN, 0};
        while (!_stop && xcb_connection_has_error(_connection) == 0) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(_connection)) {
                // Masking with 0x7F drops the bit that marks events sent by another client.
                switch (event->response_type & 0x7F) {
                case XCB_SELECTION_REQUEST:
                    answer(reinterpret_cast<xcb_selection_request_event_t &>(*event));
                    break;
                case XCB_PROPERTY_NOTIFY:
                    nextPiece(reinterpret_cast<xcb_property_notify_event_t &>(*event));
                    break;
                default:
                    break;
                }
                // Each event is allocated by xcb and freed once it has been handled.
                std::free(event);
            }
            // Properties and notices written while handling events leave only on a flush, so it
            // comes before the wait.
            xcb_flush(_connection);
            // Wakes for the server's events, and now and then to see whether to stop.
            ::poll(&descriptor, 1, 50);
        }
    }

    std::string _text;
    xcb_connection_t *_connection = nullptr;
    xcb_window_t _window = 0;
    xcb_atom_t _clipboard = 0, _utf8 = 0, _targets = 0, _incremental = 0;
    bool _owning = false;
    std::atomic<bool> _stop{false};
    std::atomic<int> _given{0};
    // Texts being sent in pieces: by requestor and property, how far.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, std::size_t> _sending;
    std::thread _serving;
};

} // namespace testsupport
