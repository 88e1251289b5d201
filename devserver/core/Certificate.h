// The devserver's own TLS certificate: made on first start (self-signed, for 127.0.0.1 and localhost)
// and kept beside the data, so the development client can pin its fingerprint once.
#pragma once

#include <filesystem>
#include <string>

namespace devserver {

struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path privateKey;
    // Lowercase hexadecimal SHA-256 of the certificate's DER bytes.
    std::string sha256;
};

// Uses the files in folder when both exist as plain files, otherwise creates them afresh.
CertificateFiles ensureCertificate(const std::filesystem::path& folder);

} // namespace devserver
