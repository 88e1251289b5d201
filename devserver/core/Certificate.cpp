/*
 * Makes a self-signed P-256 certificate with its key, or reuses the pair already in the folder,
 * and answers their paths with a fingerprint. In both cases the certificate is read back from disk
 * before it is hashed, so the fingerprint describes the stored file. OpenSSL objects and open
 * files sit in owning pointers, so the std::runtime_error a failed check throws releases them on
 * the way out.
 */
#include "Certificate.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <unistd.h>

namespace devserver {

namespace {

// The free function is part of the type, so the pointer stores no deleter and cannot be paired
// with the wrong one.
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("certificate: ") + what);
}

// Builds the extension from OpenSSL's configuration text. The certificate stands as both issuer
// and subject because it signs itself. X509_add_ext stores a copy, so the local extension is still
// freed here.
void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension && X509_add_ext(certificate, extension.get(), -1), "extension");
}

// The file made anew: whatever has its name, a stale file or a link someone placed there, is removed
// rather than followed, and a name taken again meanwhile fails the creation.
std::unique_ptr<FILE, FileCloser> createFresh(const std::filesystem::path& path, mode_t mode) {
    // A failed removal needs no handling: if the name is still taken, O_EXCL makes the open below
    // fail.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        return nullptr;
    // On success the FILE owns the descriptor and closes it; when fdopen fails it is still ours to
    // close.
    std::unique_ptr<FILE, FileCloser> file(fdopen(descriptor, "w"));
    if (!file)
        ::close(descriptor);
    return file;
}

// X509_digest hashes the DER encoding, so the PEM line layout has no influence. The 32 bytes
// become 64 characters.
std::string fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    require(X509_digest(certificate, EVP_sha256(), digest, &length), "digest");
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

} // namespace

CertificateFiles ensureCertificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    CertificateFiles files{folder / "devserver-cert.pem", folder / "devserver-key.pem", {}};
    // Only plain files count as made; a link in their place is replaced, never read through.
    const auto made = [](const std::filesystem::path& path) {
        return std::filesystem::symlink_status(path).type() == std::filesystem::file_type::regular;
    };
    // Key and certificate must belong together, so the absence of either one remakes both, which
    // also changes the fingerprint.
    if (!made(files.certificate) || !made(files.privateKey)) {
        Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
        require(key != nullptr, "key");
        Owned<X509, X509_free> certificate(X509_new());
        // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
        X509_set_version(certificate.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), long(std::time(nullptr)));
        // Validity begins an hour in the past, so a client whose clock runs a little slow still
        // accepts a new certificate.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3650L * 24 * 3600);
        X509_set_pubkey(certificate.get(), key.get());
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate.get(), name);
        addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
        // Signing comes last because the signature covers every field and extension set above.
        require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signing");

        // Both files close at the end of this block, which flushes their buffers before the
        // certificate is opened again below.
        const std::unique_ptr<FILE, FileCloser> keyFile = createFresh(files.privateKey, 0600);
        const std::unique_ptr<FILE, FileCloser> certificateFile = createFresh(files.certificate, 0644);
        require(keyFile && certificateFile, "writing the files");
        require(PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr),
                "key file");
        require(PEM_write_X509(certificateFile.get(), certificate.get()), "certificate file");
    }
    std::unique_ptr<FILE, FileCloser> certificateFile(std::fopen(files.certificate.c_str(), "r"));
    require(certificateFile != nullptr, "reading the certificate");
    Owned<X509, X509_free> certificate(PEM_read_X509(certificateFile.get(), nullptr, nullptr, nullptr));
    require(certificate != nullptr, "parsing the certificate");
    files.sha256 = fingerprint(certificate.get());
    return files;
}

} // namespace devserver
