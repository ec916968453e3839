#pragma once

#include "fixtures/Barcode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace framequill::testing {

// The test videos, made by the fixture script once per test program, or once for a whole test run in the
// folder that FRAMEQUILL_TEST_MEDIA names: the script marks a folder it has finished, and a finished
// folder is used as it is.
inline QString MediaFolder() {
    static QTemporaryDir own;
    static const QString folder = [] {
        const QString shared = qEnvironmentVariable("FRAMEQUILL_TEST_MEDIA");
        const QString path = shared.isEmpty() ? own.path() : shared;
        if (!QFile::exists(QDir(path).filePath("complete")) &&
            QProcess::execute("bash", {FRAMEQUILL_MEDIA_SCRIPT, path}) != 0)
            qFatal("the fixture script could not make the test videos");
        return path;
    }();
    return folder;
}

inline std::string Media(const char* name) {
    return QDir(MediaFolder()).filePath(name).toStdString();
}

} // namespace framequill::testing
