// kestrow-devserver: the reference backend for development, demos and integration tests.
#include "auth/AccountRoutes.h"
#include "auth/AuthRoutes.h"
#include "auth/AuthStore.h"
#include "auth/IdentityProvider.h"
#include "core/Certificate.h"
#include "core/Crypto.h"
#include "core/Persistence.h"
#include "core/PrivateFolder.h"
#include "core/Server.h"
#include "routes/CatalogueRoutes.h"
#include "routes/ConnectionRoutes.h"
#include "routes/DeviceRoutes.h"
#include "routes/DiagnosticsRoutes.h"
#include "routes/SiteRoutes.h"
#include "routes/SupportChatRoutes.h"
#include "routes/TicketRoutes.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

using namespace devserver;

namespace {

// Printed to standard output by --help and to standard error by usageError. The defaults quoted
// here are plain text, so a change to an initialiser in Settings must be repeated here.
const char* kUsage = R"(usage: kestrow-devserver --listen HOST:PORT --signing-key-file FILE [options]

The reference backend of Kestrow VPN for development, demos and integration tests.

  --listen HOST:PORT        address to serve on; PORT 0 picks a free port
  --signing-key-file FILE   the request-signing key the client was built with
  --http                    serve plain HTTP instead of HTTPS
  --data-dir DIR            keep state (and the HTTPS certificate) in DIR across restarts;
                            without it the certificate is made anew in a private temporary folder
  --token-ttl SECONDS       lifetime of access tokens (default 900)
  --admin-token-file FILE   token for the /admin endpoints (default: a random one, printed)
  --demo-password TEXT      password of the seeded account demo@kestrow.dev (default Demo-pass1)
  --connection-idle-timeout SECONDS
                            how long a connection lives without heartbeats (default 120)
  --support-delay-ms MS     how long until a chat agent joins, and between a ticket's status steps
                            (default 20000)
  --connect-delay-ms MS     how long a connect request takes to answer, to watch a slow backend
                            (default 0)
  --feature-off NAME        answer the feature switch NAME as off, to watch the client without the
                            feature; may be given more than once
  --oauth-account EMAIL     the stand-in Google and Apple sign-in approve at once as EMAIL;
                            without it their authorisation page asks for an address
  --google-client-id ID     the client id Google identity tokens are issued for
                            (default kestrow-desktop.apps.kestrow.dev)
  --apple-client-id ID      the services id Apple identity tokens are issued for
                            (default dev.kestrow.desktop); empty offers no Apple sign-in
  --help                    this text

It prints "listening on <base URL>" once it accepts requests and, over HTTPS,
"certificate sha256 <hex>" for the client's pin.
)";

// The command line after parsing, with the defaults that hold when an option is not given.
struct Settings {
    std::string host;
    // -1 means that --listen was not given; 0 cannot serve for that, since it asks for a free
    // port.
    int port = -1;
    std::string signingKeyFile;
    bool http = false;
    // Left empty, state stays in memory and an HTTPS certificate goes into a temporary folder.
    std::optional<std::filesystem::path> dataDir;
    int64_t tokenTtl = 900;
    // Left empty, main generates a random token and prints it.
    std::string adminTokenFile;
    std::string demoPassword = "Demo-pass1";
    int64_t supportDelayMs = 20'000;
    int64_t connectDelayMs = 0;
    int64_t connectionIdleTimeout = 120;
    std::vector<std::string> featuresOff;
    IdentityProviderOptions identities{.account = std::nullopt,
                                       .googleClientId = "kestrow-desktop.apps.kestrow.dev",
                                       .appleClientId = "dev.kestrow.desktop"};
};

// Exits with 2, while a failed bind makes main return 1, so a script can tell the two apart.
// std::exit does not destroy main's local objects, so call this only before the private
// certificate folder exists, or that folder stays behind.
[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "kestrow-devserver: " << message << "\n\n" << kUsage;
    std::exit(2);
}

std::string readTrimmed(const std::string& path, const char* what) {
    std::ifstream file(path);
    if (!file)
        usageError(std::string("cannot read the ") + what + " file " + path);
    std::stringstream text;
    text << file.rdbuf();
    std::string value = text.str();
    // Cuts trailing whitespace only, such as the newline an editor adds: for "abc\r\n" the last
    // kept index is 2 and erasing starts at 3. If the file holds nothing but whitespace,
    // find_last_not_of returns npos, adding 1 wraps to 0 and the result is empty, which main
    // refuses.
    value.erase(value.find_last_not_of(" \n\r\t") + 1);
    return value;
}

// Reads the options from left to right. A repeated option replaces its earlier value, except
// --feature-off, which collects them. Required options are checked after the loop.
Settings parse(int argc, char* argv[]) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken whatever it looks like: "--data-dir --http" names a folder "--http". Call it
        // once per option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usageError(option + " needs a value");
            return argv[++i];
        };
        if (option == "--help") {
            // Leaves at once with success, so --help works without the required options.
            std::cout << kUsage;
            std::exit(0);
        } else if (option == "--listen") {
            const std::string address = value();
            // Splits at the last colon, because an IPv6 host contains colons itself: "::1:8080"
            // gives host "::1" and port 8080.
            const auto colon = address.rfind(':');
            if (colon == std::string::npos)
                usageError("--listen wants HOST:PORT");
            settings.host = address.substr(0, colon);
            try {
                settings.port = std::stoi(address.substr(colon + 1));
            } catch (...) {
                usageError("--listen wants a numeric port");
            }
            if (settings.port < 0 || settings.port > 65535)
                usageError("--listen port out of range");
        } else if (option == "--signing-key-file") {
            settings.signingKeyFile = value();
        } else if (option == "--http") {
            settings.http = true;
        } else if (option == "--data-dir") {
            settings.dataDir = value();
        } else if (option == "--token-ttl") {
            // stoll throws both for text without a number and for one too large, and both end in
            // the same message. A missing value still gets its own message, because usageError
            // exits instead of throwing into this catch.
            try {
                settings.tokenTtl = std::stoll(value());
            } catch (...) {
                usageError("--token-ttl wants seconds");
            }
            // Zero is refused here and for the idle timeout, whereas the two delays below accept
            // it as no wait.
            if (settings.tokenTtl <= 0)
                usageError("--token-ttl must be positive");
        } else if (option == "--admin-token-file") {
            settings.adminTokenFile = value();
        } else if (option == "--oauth-account") {
            settings.identities.account = value();
        } else if (option == "--google-client-id") {
            settings.identities.googleClientId = value();
        } else if (option == "--apple-client-id") {
            settings.identities.appleClientId = value();
        } else if (option == "--demo-password") {
            settings.demoPassword = value();
        } else if (option == "--connection-idle-timeout") {
            try {
                settings.connectionIdleTimeout = std::stoll(value());
            } catch (...) {
                usageError("--connection-idle-timeout wants seconds");
            }
            if (settings.connectionIdleTimeout <= 0)
                usageError("--connection-idle-timeout must be positive");
        } else if (option == "--support-delay-ms") {
            try {
                settings.supportDelayMs = std::stoll(value());
            } catch (...) {
                usageError("--support-delay-ms wants milliseconds");
            }
            if (settings.supportDelayMs < 0)
                usageError("--support-delay-ms must not be negative");
        } else if (option == "--connect-delay-ms") {
            try {
                settings.connectDelayMs = std::stoll(value());
            } catch (...) {
                usageError("--connect-delay-ms wants milliseconds");
            }
            if (settings.connectDelayMs < 0)
                usageError("--connect-delay-ms must not be negative");
        } else if (option == "--feature-off") {
            // Names are not checked here; they go to SiteRoutes as given.
            settings.featuresOff.push_back(value());
        } else {
            usageError("unknown option " + option);
        }
    }
    // Still -1 only when --listen never appeared, since the loop has already refused negative
    // ports.
    if (settings.port < 0)
        usageError("--listen is required");
    if (settings.signingKeyFile.empty())
        usageError("--signing-key-file is required");
    return settings;
}

// A signal handler must be a plain function, so its lambda cannot capture the server and reaches
// it through this pointer. It refers to a local of main and is set before the handlers are
// installed.
Server* running = nullptr;

// Holds the store's mutex across the lookup, creation and save, as the Locked methods expect. An
// account that already exists is left alone, so with a kept data folder a new --demo-password does
// not change the stored password.
void seedDemoAccount(AuthStore& store, const std::string& password) {
    std::lock_guard lock(store.mutex());
    if (store.findByEmailLocked("demo@kestrow.dev"))
        return;
    // A reference to the new account, so the username must be set while the lock is held and
    // before the save that follows.
    Account& demo = store.createLocked("demo@kestrow.dev", password, "Demo", "User", true);
    demo.username = "demo";
    store.saveLocked();
}

} // namespace

// Builds everything in order of dependency: settings and secrets, certificate, server, stores,
// routes, then the socket. Later objects hold references to earlier ones, and destruction in
// reverse order keeps those references valid, so take care when moving a declaration.
int main(int argc, char* argv[]) {
    const Settings settings = parse(argc, argv);
    const std::string signingKey = readTrimmed(settings.signingKeyFile, "signing key");
    if (signingKey.empty())
        usageError("the signing key file is empty");
    std::string adminToken =
        settings.adminTokenFile.empty() ? randomHex(16) : readTrimmed(settings.adminTokenFile, "admin token");
    // An empty token would match the empty header of any request.
    if (adminToken.empty())
        usageError("the admin token file is empty");
    // Only a generated token is printed; one read from a file is already known to whoever started
    // the program.
    if (settings.adminTokenFile.empty())
        std::cout << "admin token " << adminToken << std::endl;

    Server::Options options{std::nullopt, std::nullopt, signingKey, adminToken};
    std::optional<CertificateFiles> certificate;
    // Declared at this level rather than inside the block below, because the folder is deleted
    // with its object and should last until main ends.
    std::optional<PrivateFolder> certificateFolder;
    if (!settings.http) {
        // Built in place, because PrivateFolder can be neither copied nor moved.
        if (!settings.dataDir)
            certificateFolder.emplace("kestrow-devserver-tls");
        certificate = ensureCertificate(settings.dataDir ? *settings.dataDir : certificateFolder->path());
        options.certificate = certificate->certificate;
        options.privateKey = certificate->privateKey;
    }

    // Receives the optional folder as it is; without one, the parts below start with no stored
    // state.
    Persistence persistence(settings.dataDir);
    Server server(options);
    AuthStore accounts(persistence, settings.tokenTtl);
    seedDemoAccount(accounts, settings.demoPassword);
    // Installed before serve, as worker threads read it without a lock. It captures accounts by
    // reference, which is fine because accounts lives until main returns.
    server.setBearerCheck([&accounts](const std::string& token) { return accounts.identify(token); });
    IdentityProvider identities(server, settings.identities);
    AuthRoutes authRoutes(server, accounts, identities);
    AccountRoutes accountRoutes(server, accounts);
    SiteRoutes siteRoutes(server, settings.featuresOff);
    // Shared by the catalogue and connection routes, so it must outlive both.
    Catalogue catalogue;
    CatalogueRoutes catalogueRoutes(server, catalogue);
    // The idle timeout is given in seconds and the connect delay in milliseconds; the chrono types
    // keep the two from being mixed up.
    ConnectionRoutes connectionRoutes(server, persistence, catalogue,
                                      std::chrono::seconds(settings.connectionIdleTimeout),
                                      std::chrono::milliseconds(settings.connectDelayMs));
    // Removing a device signs out the session it registered from.
    const auto signOutDevice = [&accounts](const std::string& userId, const std::string& sessionId) {
        // Held for the loop and the save, so no other thread sees the sessions half changed. Only
        // the session with the given id is revoked; the user's other sessions stay signed in.
        std::lock_guard lock(accounts.mutex());
        for (Session* session : accounts.sessionsLocked(userId)) {
            if (session->id == sessionId)
                session->revoked = true;
        }
        accounts.saveLocked();
    };
    DeviceRoutes deviceRoutes(server, persistence, signOutDevice);
    const std::chrono::milliseconds supportDelay(settings.supportDelayMs);
    SupportChatRoutes supportChatRoutes(server, persistence, supportDelay);
    TicketRoutes ticketRoutes(server, persistence, supportDelay);
    // Passes on only the user id of a token's owner, so the diagnostics part needs no access to
    // the account store. A token that is not recognised gives an empty optional.
    DiagnosticsRoutes diagnosticsRoutes(server, persistence, [&accounts](const std::string& token) {
        const auto identity = accounts.identify(token);
        return identity ? std::optional<std::string>(identity->userId) : std::nullopt;
    });

    // Comes after the routes are registered, so no request can arrive while some of them are still
    // absent.
    const int port = server.bind(settings.host, settings.port);
    // Returning, unlike usageError, runs the destructors, so the temporary certificate folder is
    // removed here too.
    if (port < 0) {
        std::cerr << "kestrow-devserver: cannot listen on " << settings.host << ":" << settings.port << "\n";
        return 1;
    }
    // Printed before the listening line, so a script that waits for that line already has the
    // fingerprint.
    if (certificate)
        std::cout << "certificate sha256 " << certificate->sha256 << std::endl;
    std::cout << "listening on " << (settings.http ? "http" : "https") << "://" << settings.host << ":"
              << port << "/api/v1" << std::endl;

    running = &server;
    // The default action of these signals would end the process without running destructors and
    // leave the temporary folder behind. Stopping the server lets serve return and main finish
    // normally.
    std::signal(SIGINT, [](int) { running->stop(); });
    std::signal(SIGTERM, [](int) { running->stop(); });
    // Blocks until stop is called. The library joins its workers before returning, so no handler
    // is still running when the route objects and stores are destroyed.
    server.serve();
    return 0;
}
