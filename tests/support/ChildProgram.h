#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A program a test starts, its output forwarded to the test's: killed when the test ends if it
// still runs, so a failing check never leaves it behind.
class ChildProgram final {
public:
    ChildProgram();
    ~ChildProgram();
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    bool start(const QString &path, const QProcessEnvironment &environment);
    // Sends SIGTERM; true when the program then ends normally with status 0 within a minute.
    bool terminatesCleanly();

    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};
