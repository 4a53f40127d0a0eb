/*
 * Keeps, for each 16-bit code point, whether the base holds it, and, for each page of 128 code
 * points, the frame that last showed it while held. note marks the pages that text brings, and
 * admitWanted takes them in within the limit by evicting the page shown least recently. makeRanges
 * then rebuilds the ImGui range list that the atlas is built from. The caller notes a frame's
 * text; when note returns true, it calls admitWanted and rebuilds the atlas from ranges(). It
 * calls nextFrame between frames, so that pages the current frame shows are never evicted.
 */
#include "platform/ui/GlyphPages.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace platform::ui {

GlyphPages::GlyphPages(const ImWchar *base, std::vector<bool> faceHas, std::size_t pageLimit)
    : _faceHas(std::move(faceHas)), _pageLimit(pageLimit) {
    assert(_faceHas.size() == 0x10000);
    // Each pair is inclusive, and the walk stops at the first pair holding a zero, so the list
    // must end with 0.
    for (const ImWchar *range = base; range[0] != 0 && range[1] != 0; range += 2) {
        for (unsigned int c = range[0]; c <= range[1]; ++c) {
            _base[c] = true;
        }
        _baseRanges.push_back(range[0]);
        _baseRanges.push_back(range[1]);
    }
    // This covers the printable ASCII from 0x20 to 0x7E; when the base holds all of it, note can
    // return at once for text with no byte of 0x80 or above.
    _baseHoldsAscii =
        std::all_of(_base.begin() + 0x20, _base.begin() + 0x7F, [](bool held) { return held; });
    makeRanges();
}

bool GlyphPages::holds(unsigned int character) const {
    // A held page never holds the replacement character, as makeRanges cuts it out of the page's
    // range.
    return character < 0x10000 && (_base[character] || (character != replacementCharacter &&
                                                        _shown[character / pageSize] != never));
}

bool GlyphPages::note(std::string_view text) {
    // Text of ASCII alone, what most text measured is, brings nothing where the base holds it.
    if (_baseHoldsAscii && std::all_of(text.begin(), text.end(), [](char byte) {
            return static_cast<unsigned char>(byte) < 0x80;
        })) {
        return false;
    }
    bool asked = false;
    const char *end = text.data() + text.size();
    for (const char *at = text.data(); at < end;) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        // A length of zero or less still moves one byte on, so the loop cannot stall on input it
        // cannot read.
        at += length > 0 ? length : 1;
        // Control characters draw nothing (the missing-glyph box is kept under one).
        if (c > 0xFFFF || c == replacementCharacter || _base[c] || c < 0x20 ||
            (c >= 0x7F && c < 0xA0)) {
            continue;
        }
        const unsigned int page = c / pageSize;
        if (_shown[page] != never) {
            // Refreshing the frame of a held page keeps admitWanted from evicting it while the
            // current frame shows it.
            _shown[page] = _frame;
        } else if (_faceHas[c] && !_refused[page] && !_wanted[page]) {
            _wanted[page] = true;
            ++_wantedCount;
            asked = true;
        }
    }
    return asked;
}

void GlyphPages::admitWanted() {
    // Refusals last only until the next build, so a page refused before may get in now.
    std::fill(_refused.begin(), _refused.end(), false);
    for (std::size_t page = 0; page < pageCount && _wantedCount > 0; ++page) {
        if (!_wanted[page]) {
            continue;
        }
        _wanted[page] = false;
        --_wantedCount;
        if (_held >= _pageLimit) {
            // The page shown least recently gives way, unless the current frame shows it.
            std::size_t oldest = pageCount;
            for (std::size_t held = 0; held < pageCount; ++held) {
                // A page shown at the current frame is never a candidate. At frame 10, with pages
                // last shown at 7 and 9, the page shown at 7 gives way.
                if (_shown[held] != never && _shown[held] < _frame &&
                    (oldest == pageCount || _shown[held] < _shown[oldest])) {
                    oldest = held;
                }
            }
            if (oldest == pageCount) {
                // Every held page is shown by the current frame, so this page stays out and its
                // characters show as the missing-glyph box.
                _refused[page] = true;
                continue;
            }
            _shown[oldest] = never;
            --_held;
        }
        _shown[page] = _frame;
        ++_held;
    }
    makeRanges();
}

std::vector<unsigned int> GlyphPages::heldPages() const {
    std::vector<unsigned int> pages;
    for (std::size_t page = 0; page < pageCount; ++page) {
        if (_shown[page] != never) {
            pages.push_back(static_cast<unsigned int>(page * pageSize));
        }
    }
    return pages;
}

void GlyphPages::makeRanges() {
    _ranges = _baseRanges;
    for (const unsigned int first : heldPages()) {
        // Past the control characters, which never ask for their page's, and around the
        // replacement character.
        const unsigned int last = first + pageSize - 1;
        // For the page at 0, the range starts at 0x20, past the control characters.
        _ranges.push_back(static_cast<ImWchar>(std::max(first, 0x20u)));
        if (first <= replacementCharacter && replacementCharacter <= last) {
            // For the page from 0xFF80, this gives the pairs 0xFF80–0xFFFC and 0xFFFE–0xFFFF,
            // leaving 0xFFFD out.
            _ranges.push_back(static_cast<ImWchar>(replacementCharacter - 1));
            _ranges.push_back(static_cast<ImWchar>(replacementCharacter + 1));
        }
        _ranges.push_back(static_cast<ImWchar>(last));
    }
    // The closing zero ends the list that ImGui reads pairs from.
    _ranges.push_back(0);
}

} // namespace platform::ui
