#pragma once

#include <QList>

#include <algorithm>

// The list views' move: the elements at the offsets come out and go, in their former order, just
// before the element that stood at the destination (the end when the destination is the count).
// Offsets outside the list are ignored.
namespace ListMove {

template<typename T>
QList<T> moved(const QList<T> &list, QList<int> offsets, int destination) {
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const int count = int(list.size());
    destination = std::clamp(destination, 0, count);
    QList<T> taken;
    QList<T> rest;
    int before = 0; // taken elements that stood before the destination
    for (int i = 0; i < count; ++i) {
        if (std::binary_search(offsets.cbegin(), offsets.cend(), i)) {
            taken.append(list[i]);
            if (i < destination)
                ++before;
        } else {
            rest.append(list[i]);
        }
    }
    QList<T> result = rest;
    const int at = destination - before;
    for (int i = 0; i < int(taken.size()); ++i)
        result.insert(at + i, taken[i]);
    return result;
}

} // namespace ListMove
