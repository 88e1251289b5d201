// Finds libkestrow-app.so beside the executable (build tree) or in the installed library folder, loads it
// and resolves its entry point.
#pragma once

#include "channel/AppEntryPoint.h"

#include <QLibrary>
#include <QString>

namespace kestrow::runner {

class AppLibrary {
public:
    // Loads the library; on failure entryPoint() is null and error() says why.
    AppLibrary();

    channel::AppEntryPoint entryPoint() const { return entryPoint_; }
    const QString& error() const { return error_; }

private:
    QLibrary library_;
    channel::AppEntryPoint entryPoint_ = nullptr;
    QString error_;
};

} // namespace kestrow::runner
