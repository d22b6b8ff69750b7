#include "support/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <utility>

namespace cqtest {

SelfSignedCertificate::SelfSignedCertificate()
{
    key_ = EVP_EC_gen("P-256");
    certificate_ = X509_new();
    if (!key_ || !certificate_) {
        reset();
        return;
    }
    // The value 2 means version 3, which the subject-alt-name extension below needs.
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 24 * 3600);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the subject name itself, which makes the certificate self-signed.
    X509_set_issuer_name(certificate_, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate_, certificate_, nullptr, nullptr, 0);
    // If the extension cannot be built the certificate is still signed, without it.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(certificate_, san, -1);
        X509_EXTENSION_free(san);
    }
    if (X509_sign(certificate_, key_, EVP_sha256()) == 0) {
        reset();
    }
}

SelfSignedCertificate::~SelfSignedCertificate()
{
    reset();
}

SelfSignedCertificate::SelfSignedCertificate(SelfSignedCertificate&& other) noexcept
    : certificate_(std::exchange(other.certificate_, nullptr))
    , key_(std::exchange(other.key_, nullptr))
{
}

SelfSignedCertificate& SelfSignedCertificate::operator=(SelfSignedCertificate&& other) noexcept
{
    // Without this guard a self-move would free the handles it then takes back.
    if (this != &other) {
        reset();
        certificate_ = std::exchange(other.certificate_, nullptr);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

void SelfSignedCertificate::reset()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
    certificate_ = nullptr;
    key_ = nullptr;
}

}
