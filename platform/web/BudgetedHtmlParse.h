// gumbo's parse of a page under a budget of memory and time. gumbo trusts its allocator (it
// never checks for null) and cannot be interrupted, so the budget lives in the allocator it is
// given: an allocation past the memory left, or after the deadline, ends the parse at once, and
// every block the parse still held is freed here. Each parse has its own budget; any thread.
#pragma once

#include <gumbo.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::web {

class BudgetedHtmlParse {
public:
    struct Budget {
        std::size_t bytes;
        std::chrono::steady_clock::duration time;
    };

    // Parses the page with the options (their allocator and userdata replaced).
    BudgetedHtmlParse(std::string_view html, GumboOptions options, Budget budget);
    ~BudgetedHtmlParse();
    BudgetedHtmlParse(const BudgetedHtmlParse &) = delete;
    BudgetedHtmlParse &operator=(const BudgetedHtmlParse &) = delete;

    // The tree, or null when the budget ran out (why then says which part).
    const GumboOutput *output() const { return _output; }
    const std::string &why() const { return _why; }

private:
    // Every block handed to gumbo starts with one of these, linked into the parse's list.
    struct alignas(std::max_align_t) Block {
        Block *previous;
        Block *next;
        std::size_t size;
    };
    struct Allocator;

    std::unique_ptr<Allocator> _allocator;
    GumboOptions _options;
    GumboOutput *_output = nullptr;
    std::string _why;
};

} // namespace platform::web
