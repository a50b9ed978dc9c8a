#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs before its first input: an application object (plugins, locale),
// user folders in a temporary place, and a log that writes nowhere.
namespace FuzzSupport {

void setUp();
// The input as bytes.
QByteArray bytes(const uint8_t *data, size_t size);
// Stops the run with the message when an invariant does not hold.
[[noreturn]] void fail(const char *what);

} // namespace FuzzSupport

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzSupport::fail(#condition);                                                         \
    } while (false)
