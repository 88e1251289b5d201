// Benchmarks that run the real client, or screens that read the signed-in account, need a keychain: they
// run again inside a D-Bus session and keyring of their own (the tests' with-keyring), so that they never
// touch, or prompt for, the desktop's.
#pragma once

#include <QtGlobal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace kestrow::bench {

// True when this process runs inside its own keyring; otherwise runs the program again there, and answers
// false only when that could not be done.
inline bool inOwnKeyring(int argc, char** argv) {
    static const char* const inKeyring = "KESTROW_BENCH_IN_KEYRING";
    if (!qEnvironmentVariableIsEmpty(inKeyring))
        return true;
    qputenv(inKeyring, "1");
    std::vector<char*> command{const_cast<char*>(KESTROW_WITH_KEYRING)};
    command.insert(command.end(), argv, argv + argc);
    command.push_back(nullptr);
    ::execv(KESTROW_WITH_KEYRING, command.data());
    std::perror(KESTROW_WITH_KEYRING);
    return false;
}

} // namespace kestrow::bench
