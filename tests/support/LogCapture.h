/*
 * Swaps the program's log sink for one that appends each line to a list, and restores the previous
 * sink when destroyed; copying is deleted, so only one object ever puts it back.
 */
#pragma once

#include "platform/Log.h"

#include <QStringList>

// Collects the program's log lines for as long as it lives.
class LogCapture final {
public:
    LogCapture() {
        // The returned sink is kept so the destructor can reinstate it.
        m_previous = Log::setSink([this](const QString &line) { m_lines.append(line); });
    }
    ~LogCapture() { Log::setSink(std::move(m_previous)); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    int count(const QString &line) const { return int(m_lines.count(line)); }
    bool contains(const QString &line) const { return m_lines.contains(line); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    Log::Sink m_previous;
};
