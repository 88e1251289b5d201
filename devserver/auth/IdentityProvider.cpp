/*
 * Plays the part of the Google and Apple sign-in servers for development, using the OAuth code
 * flow with PKCE. The authorize route checks the request, settles on an e-mail address and stores
 * a grant under a random code; the token route trades that code for a signed identity token.
 * checkIdentityToken later verifies the token with the same key and returns the address. For Apple
 * the browser comes back through the return route, which hands the result to the client's loopback
 * port. Grants and used nonces are shared between calls and guarded by one mutex.
 */
#include "IdentityProvider.h"

#include "core/Clock.h"
#include "core/Crypto.h"

#include <httplib.h>

namespace devserver {

namespace {

// A code has one minute to be traded; the identity token made from it then lasts ten minutes.
constexpr int64_t kCodeLifetimeMs = 60'000;
constexpr int64_t kIdentityTokenLifetimeSeconds = 600;

std::string percentEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Works byte by byte, so a UTF-8 character becomes several escapes. Unsigned char keeps the
    // shift below from producing a negative index. A slash is 0x2F, so its halves 2 and 15 pick
    // "2" and "F" and give "%2F".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0x0f];
        }
    }
    return encoded;
}

// Single quotes pass through unchanged, so use the result as text or inside double-quoted
// attributes, as the callers here do.
std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The body is inserted as it is, so callers must escape any request data before passing it in.
void page(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>" + body +
            "</body></html>",
        "text/html; charset=utf-8");
}

void tokenError(httplib::Response& response, const std::string& error) {
    response.status = 400;
    response.set_content(json{{"error", error}}.dump(), "application/json");
}

// A page that posts the fields to the target as soon as it loads, as Apple answers in "form_post" mode.
std::string autoPostForm(const std::string& target, const std::map<std::string, std::string>& fields) {
    std::string form = "<form method=\"post\" action=\"" + htmlEscaped(target) + "\">";
    // Values are escaped but names are not, so names must be fixed words such as "code" and
    // "state".
    for (const auto& [name, value] : fields)
        form += "<input type=\"hidden\" name=\"" + name + "\" value=\"" + htmlEscaped(value) + "\">";
    // Without scripts the user gets a button that sends the same form.
    return form + "<noscript><button type=\"submit\">Continue</button></noscript></form>"
                  "<script>document.forms[0].submit()</script>";
}

bool isLoopbackRedirect(const std::string& uri) {
    return uri.rfind("http://127.0.0.1:", 0) == 0 || uri.rfind("http://[::1]:", 0) == 0;
}

} // namespace

IdentityProvider::IdentityProvider(Router& router, IdentityProviderOptions options)
    : options_(std::move(options))
    , key_(randomHex(32)) {
    // Both the page and its answer come here; what the user typed decides only the address.
    const auto authorize = [this](Call& call) {
        const httplib::Request& request = call.request;
        const std::string provider = call.capture(1);
        const std::string clientId = request.get_param_value("client_id");
        const std::string redirectUri = request.get_param_value("redirect_uri");
        const std::string state = request.get_param_value("state");
        const std::string nonce = request.get_param_value("nonce");
        const std::string challenge = request.get_param_value("code_challenge");
        const std::string host = request.get_header_value("Host");
        // Apple's redirect has to be this server's own return route, under the host name the
        // request used, since that route passes the answer on.
        const bool redirectAllowed = provider == "google"
                                         ? isLoopbackRedirect(redirectUri)
                                         : redirectUri == "https://" + host + "/oauth/apple/return" ||
                                               redirectUri == "http://" + host + "/oauth/apple/return";
        std::string problem;
        // The this-> is needed because the local clientId hides the method. A provider without a
        // configured id is refused here even when the request leaves its client_id empty as well.
        // The chain reports just the first problem found.
        if (this->clientId(provider).empty() || clientId != this->clientId(provider))
            problem = "unknown client_id";
        else if (request.get_param_value("response_type") != "code")
            problem = "response_type must be code";
        else if (request.get_param_value("code_challenge_method") != "S256" || challenge.empty())
            problem = "a code_challenge with the method S256 is required";
        else if (state.empty() || nonce.empty())
            problem = "state and nonce are required";
        else if (!redirectAllowed)
            problem = "redirect_uri is not registered for this client";
        if (!problem.empty()) {
            page(call.response, 400, "<p>" + htmlEscaped(problem) + "</p>");
            return;
        }

        // With a configured account the GET is approved at once and no page is shown. Otherwise
        // the GET shows the form, and a POST with an empty address shows it again.
        std::string email =
            request.method == "POST" ? request.get_param_value("email") : options_.account.value_or("");
        if (email.empty()) {
            std::string fields;
            // The POST passes through the same checks as the GET, so the form has to carry every
            // parameter they read. A new required parameter must be added to this list.
            for (const char* name : {"client_id", "redirect_uri", "state", "nonce", "code_challenge",
                                     "code_challenge_method", "response_type", "response_mode", "scope"})
                fields += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
                          htmlEscaped(request.get_param_value(name)) + "\">";
            page(call.response, 200,
                 "<form method=\"post\">" + fields +
                     "<p>Sign in to the development stand-in as</p><input name=\"email\" "
                     "value=\"social@kestrow.dev\"><button type=\"submit\">Approve</button></form>");
            return;
        }

        const std::string code = randomHex(24);
        {
            // The lock covers only the work on the grants and is released before the reply is
            // built.
            std::lock_guard lock(mutex_);
            // Codes nobody traded in time go, so abandoned sign-ins do not pile up.
            std::erase_if(grants_, [](const auto& entry) { return entry.second.expiresMs < nowMs(); });
            grants_[code] =
                Grant{provider, clientId, redirectUri, challenge, nonce, email, nowMs() + kCodeLifetimeMs};
        }
        // Apple's answer goes back as a form post, Google's as a redirect with the values in the
        // query.
        if (provider == "apple") {
            page(call.response, 200, autoPostForm(redirectUri, {{"code", code}, {"state", state}}));
            return;
        }
        call.response.status = 302;
        // A redirect address that already has a query gets "&" instead of a second "?".
        call.response.set_header("Location",
                                 redirectUri + (redirectUri.find('?') == std::string::npos ? "?" : "&") +
                                     "code=" + percentEncoded(code) + "&state=" + percentEncoded(state));
    };
    router.openRoute("GET", "/oauth/(google|apple)/authorize", authorize);
    router.openRoute("POST", "/oauth/(google|apple)/authorize", authorize);

    router.openRoute("POST", "/oauth/(google|apple)/token", [this](Call& call) {
        const httplib::Request& request = call.request;
        const std::string provider = call.capture(1);
        if (request.get_param_value("grant_type") != "authorization_code") {
            tokenError(call.response, "unsupported_grant_type");
            return;
        }
        std::optional<Grant> grant;
        {
            std::lock_guard lock(mutex_);
            const auto found = grants_.find(request.get_param_value("code"));
            if (found != grants_.end()) {
                // The grant is copied and erased in one locked step, before it is checked. A code
                // therefore works for one attempt only, even if that attempt fails or two arrive
                // together.
                grant = found->second;
                grants_.erase(found);
            }
        }
        // The redirect_uri must be the same text as in the authorize request, and a code issued
        // for one provider cannot be traded at the other.
        if (!grant || grant->provider != provider || grant->expiresMs < nowMs() ||
            grant->redirectUri != request.get_param_value("redirect_uri")) {
            tokenError(call.response, "invalid_grant");
            return;
        }
        if (grant->clientId != request.get_param_value("client_id")) {
            tokenError(call.response, "invalid_client");
            return;
        }
        // This is the S256 rule of PKCE: the stored challenge must equal the base64url form of the
        // SHA-256 of the verifier. It ties the exchange to whoever started the sign-in.
        if (!constantTimeEquals(base64Url(sha256(request.get_param_value("code_verifier"))),
                                grant->challenge)) {
            tokenError(call.response, "invalid_grant");
            return;
        }
        const int64_t now = nowMs() / 1000;
        const json claims{{"iss", issuer(provider)},
                          {"sub", sha256Hex(provider + ":" + grant->email).substr(0, 24)},
                          {"aud", grant->clientId},
                          {"email", grant->email},
                          {"email_verified", true},
                          {"nonce", grant->nonce},
                          {"iat", now},
                          {"exp", now + kIdentityTokenLifetimeSeconds}};
        call.reply({{"access_token", randomHex(24)},
                    {"token_type", "Bearer"},
                    {"expires_in", kIdentityTokenLifetimeSeconds},
                    {"id_token", signJwt(claims, key_)}});
    });

    // The loopback port travels at the front of the state ("PORT.random"), which Apple hands back as it is.
    const auto handOn = [](Call& call) {
        const httplib::Request& request = call.request;
        const std::string state = request.get_param_value("state");
        const auto dot = state.find('.');
        int port = 0;
        try {
            // stoi throws when there is no number or it is too large; both end as port 0, which
            // the next check refuses.
            port = dot == std::string::npos ? 0 : std::stoi(state.substr(0, dot));
        } catch (...) {
            port = 0;
        }
        // stoi also accepts "04000", "+4000" and "4000x". Comparing with the number written back
        // lets only the plain form through, so "4000.abc" gives port 4000.
        if (port <= 0 || port > 65535 || state.substr(0, dot) != std::to_string(port)) {
            page(call.response, 400, "<p>This sign-in link is not valid.</p>");
            return;
        }
        // The state is passed on whole, port included, so the client can compare it with what it
        // sent.
        std::string target =
            "http://127.0.0.1:" + std::to_string(port) + "/callback?state=" + percentEncoded(state);
        for (const char* name : {"code", "error"}) {
            if (request.has_param(name))
                target += std::string("&") + name + "=" + percentEncoded(request.get_param_value(name));
        }
        // 303 makes the browser continue with a GET even when Apple's answer arrived as a POST.
        call.response.status = 303;
        call.response.set_header("Location", target);
    };
    router.openRoute("GET", "/oauth/apple/return", handOn);
    router.openRoute("POST", "/oauth/apple/return", handOn);
}

std::optional<std::string> IdentityProvider::checkIdentityToken(const std::string& token,
                                                                const std::string& provider) {
    const std::optional<json> claims = verifyJwt(token, key_, nowMs() / 1000);
    // An unconfigured provider is refused outright, so its empty client id cannot match a token
    // without an audience.
    if (!claims || claims->value("iss", "") != issuer(provider) || clientId(provider).empty() ||
        claims->value("aud", "") != clientId(provider))
        return std::nullopt;
    const std::string nonce = claims->value("nonce", "");
    const std::string email = claims->value("email", "");
    if (nonce.empty() || email.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // The insert fails if the nonce was seen before. It comes last, so a token refused by the
    // earlier checks does not spend its nonce.
    if (!usedNonces_.insert(nonce).second)
        return std::nullopt;
    return email;
}

const std::string& IdentityProvider::clientId(const std::string& provider) const {
    // Anything other than "google" gets the Apple id, which suits the route patterns because they
    // admit only these two names.
    return provider == "google" ? options_.googleClientId : options_.appleClientId;
}

std::string IdentityProvider::issuer(const std::string& provider) const {
    // Used both to write and to check the iss claim, so a token made for one provider fails for
    // the other.
    return "https://" + provider + ".stand-in.kestrow.dev";
}

} // namespace devserver
