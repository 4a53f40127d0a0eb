// The messages between a web view and the trial of its page (WebPageTrial, the program
// web-page-trial), over the trial's standard input and output. A message is its kind and the
// number of its fields, a byte each, then the fields, each its length (eight bytes, least
// significant first) and its bytes; numbers are fields of decimal text. The view sends the page
// first; the trial says it has taken it (from then on, what ends the trial is the page's doing),
// asks for the style sheets the page links and the pictures its img elements show as it reads
// the page, and for the others as litehtml names them, and waits for the answers it needs before
// it goes on;
// at its end it says what it measured or why it could not lay the page out.
//
//   kind              from       fields
//   page              the view   address, HTML, width, height, how deep sheets may import,
//                                processor seconds (0: counted in reference layouts), reference
//                                layouts, bytes of memory (0: none counted)
//   styleSheet        the view   address, the sheet's text; no text field when it failed
//   image             the view   address, width, height in points; no size when it failed
//   tookPage          the trial  the processor seconds it may take for the page
//   wantStyleSheet    the trial  address (absolute)
//   wantImage         the trial  address (absolute)
//   laidOut           the trial  things the first frame drew, the page's height
//   litehtmlFailed    the trial  what litehtml threw
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

struct WebPageTrialMessage {
    enum class Kind : char {
        page = 'P',
        styleSheet = 'S',
        image = 'I',
        tookPage = 't',
        wantStyleSheet = 's',
        wantImage = 'i',
        laidOut = 'd',
        litehtmlFailed = 'f',
    };

    Kind kind;
    std::vector<std::string> fields;

    // The message as it goes over the pipe.
    std::string encoded() const;
};

// A number as a field: decimal text that reads back as the same number.
std::string numberField(double number);

// Takes the bytes of a pipe as they come and gives back the whole messages among them.
class WebPageTrialMessageReader {
public:
    void add(std::string_view bytes) { _buffer.append(bytes); }
    // The next whole message; nothing while it has not all come, or once the bytes cannot be a
    // message (an unknown kind, a field longer than the bytes any message may have): then
    // damaged() says so.
    std::optional<WebPageTrialMessage> next();
    bool damaged() const { return _damaged; }

private:
    std::string _buffer;
    std::size_t _start = 0;
    bool _damaged = false;
};

} // namespace platform::web
