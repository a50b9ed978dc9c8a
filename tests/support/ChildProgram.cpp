/*
 * Starts a program with a given environment and its output forwarded. It either asks the program
 * to end and checks for a clean exit, or kills it on destruction.
 */
#include "ChildProgram.h"

ChildProgram::ChildProgram() {
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

// Waits after the kill so that no running child outlives the object.
ChildProgram::~ChildProgram() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool ChildProgram::start(const QString &path, const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.start(path, {});
    return m_process.waitForStarted();
}

bool ChildProgram::terminatesCleanly() {
    m_process.terminate();
    return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}
