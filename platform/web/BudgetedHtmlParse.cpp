// The budget is kept by the allocator; when it is spent, the allocator jumps back out of gumbo
// (plain C, which holds nothing that needs unwinding) to the parse's start, and the blocks
// gumbo held are freed from the allocator's list.
#include "platform/web/BudgetedHtmlParse.h"

#include <csetjmp>
#include <cstdlib>

namespace platform::web {

struct BudgetedHtmlParse::Allocator {
    // How many allocations pass between two looks at the clock.
    static constexpr unsigned clockInterval = 256;

    std::jmp_buf spent;
    Block blocks{&blocks, &blocks, 0};
    std::size_t bytesLeft;
    std::chrono::steady_clock::time_point deadline;
    unsigned sinceClock = 0;
    const char *why = nullptr;

    [[noreturn]] void stop(const char *reason) {
        why = reason;
        std::longjmp(spent, 1);
    }

    static void *allocate(void *userdata, std::size_t size) {
        auto &self = *static_cast<Allocator *>(userdata);
        if (size > self.bytesLeft) {
            self.stop("memory");
        }
        if (++self.sinceClock == clockInterval) {
            self.sinceClock = 0;
            if (std::chrono::steady_clock::now() > self.deadline) {
                self.stop("time");
            }
        }
        auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        if (block == nullptr) {
            self.stop("memory");
        }
        self.bytesLeft -= size;
        *block = Block{self.blocks.previous, &self.blocks, size};
        block->previous->next = block;
        self.blocks.previous = block;
        return block + 1;
    }

    static void deallocate(void *userdata, void *pointer) {
        if (pointer == nullptr) {
            return;
        }
        auto &self = *static_cast<Allocator *>(userdata);
        Block *block = static_cast<Block *>(pointer) - 1;
        block->previous->next = block->next;
        block->next->previous = block->previous;
        self.bytesLeft += block->size;
        std::free(block);
    }

    void freeAll() {
        while (blocks.next != &blocks) {
            deallocate(this, blocks.next + 1);
        }
    }
};

namespace {

// Holds no object with a destructor: the allocator may jump back into it from deep in gumbo.
GumboOutput *parseOrStop(std::jmp_buf &spent, const GumboOptions &options, std::string_view html) {
    if (setjmp(spent) != 0) {
        return nullptr;
    }
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

} // namespace

BudgetedHtmlParse::BudgetedHtmlParse(std::string_view html, GumboOptions options, Budget budget)
    : _allocator(std::make_unique<Allocator>()), _options(options) {
    _allocator->bytesLeft = budget.bytes;
    _allocator->deadline = std::chrono::steady_clock::now() + budget.time;
    _options.allocator = &Allocator::allocate;
    _options.deallocator = &Allocator::deallocate;
    _options.userdata = _allocator.get();
    _output = parseOrStop(_allocator->spent, _options, html);
    if (_output == nullptr) {
        _allocator->freeAll();
        _why = _allocator->why != nullptr ? _allocator->why : "memory";
    }
}

BudgetedHtmlParse::~BudgetedHtmlParse() {
    if (_output != nullptr) {
        gumbo_destroy_output(&_options, _output);
    }
    _allocator->freeAll();
}

} // namespace platform::web
