#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>

// What a screen reader reads of this program: at-spi2-core's accessibility bus started for the
// test, and the program read from outside through libatspi (the atspi-probe script beside this
// file), as Orca reads it. Every call runs the event loop while the reader asks, since the
// program answers from it.

// The accessibility bus of the test's session, as a desktop session starts it.
class AccessibilityBus {
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Starts at-spi-bus-launcher and waits until the bus is there.
    bool start();

private:
    QProcess m_launcher;
};

namespace AccessibilityReader {
// Every object, one a line ("role | name | description"), trimmed of the depth's indent.
QStringList tree();
// Each object of the role (and name, when given): "role | name | description | states | text or
// value | actions", the states and actions comma-separated.
QStringList find(const QString &role, const QString &name = {});
// The objects whose state includes "focused", as find() prints them.
QStringList focused();
// Does the named action (e.g. "Press", "ShowMenu") of the first object of that role and name.
bool act(const QString &role, const QString &name, const QString &action);
} // namespace AccessibilityReader

// The events a screen reader receives from this program, as they arrive: "type | role | name |
// description | detail1 | any_data" (e.g. "object:state-changed:focused | list item | BTC ... |
// | 1 | 0"). Qt sends an event kind only once the registry told it a reader listens for it, which
// arrives shortly after start(): make sure of it with primed().
class AccessibilityListener {
public:
    AccessibilityListener() = default;
    ~AccessibilityListener();
    AccessibilityListener(const AccessibilityListener &) = delete;
    AccessibilityListener &operator=(const AccessibilityListener &) = delete;

    bool start();
    // Repeats poke() until an event that match() accepts arrives (a focus moved between two
    // widgets, say), so the program is known to send events; then forgets every event.
    bool primed(const std::function<void()> &poke,
                const std::function<bool(const QString &)> &match, int timeoutMs = 20000);
    QStringList events();
    void clear();
    // Waits until an event that match() accepts has arrived since the last clear().
    bool waitFor(const std::function<bool(const QString &)> &match, int timeoutMs = 20000);
    bool waitForContaining(const QString &part, int timeoutMs = 20000);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};
