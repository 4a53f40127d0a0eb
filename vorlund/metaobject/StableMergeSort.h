// A stable sort that stays within its range whatever the comparator answers. Ordering texts make
// comparators that are not strict weak orders (values that do not order, objects without the
// attribute compare "equal" to everything), and the standard sorts are undefined for those.
#pragma once

#include "vorlund/MSimpleVector.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorlund {

// Sorts `elements` so that no element is placed after one that `before` says it precedes, when
// `before` is an order; for any other comparator the result is some permutation of the input.
// Equal elements keep their order. Bottom-up merge sort: every index it touches is bounded by
// the run lengths, never by comparator answers.
template <class T, class Before> void stableMergeSort(MSimpleVector<T> &elements, Before before) {
    const uint32_t length = elements.size();
    if (length < 2) {
        return;
    }
    std::vector<T> from(std::make_move_iterator(elements.begin()),
                        std::make_move_iterator(elements.end()));
    std::vector<T> to(length);
    for (uint32_t width = 1; width < length; width *= 2) {
        for (uint32_t start = 0; start < length; start += 2 * width) {
            const uint32_t middle = std::min(start + width, length);
            const uint32_t end = std::min(start + 2 * width, length);
            uint32_t left = start;
            uint32_t right = middle;
            uint32_t out = start;
            while (left < middle && right < end) {
                // Take from the right only when it strictly precedes: keeps equal ones in order.
                if (before(from[right], from[left])) {
                    to[out++] = std::move(from[right++]);
                } else {
                    to[out++] = std::move(from[left++]);
                }
            }
            while (left < middle) {
                to[out++] = std::move(from[left++]);
            }
            while (right < end) {
                to[out++] = std::move(from[right++]);
            }
        }
        from.swap(to);
    }
    for (uint32_t i = 0; i < length; ++i) {
        elements[i] = std::move(from[i]);
    }
}

} // namespace vorlund
