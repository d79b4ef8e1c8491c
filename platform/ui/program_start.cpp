/*
 * Starts a detached process, or lets an installed hook answer instead. The hook is asked before
 * the empty-path check, and the PATH search does not involve it.
 */
#include "program_start.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform::ui {
namespace {
StartProgramHook& hook() {
    static StartProgramHook h;
    return h;
}
}  // namespace

bool startProgram(const QString& path) {
    if (hook()) return hook()(path);
    if (path.isEmpty()) return false;
    return QProcess::startDetached(path, {});
}

QString findProgramOnPath(const QString& name) { return QStandardPaths::findExecutable(name); }

void setStartProgramHook(StartProgramHook h) { hook() = std::move(h); }

}  // namespace platform::ui
