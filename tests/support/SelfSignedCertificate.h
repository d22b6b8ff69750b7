#pragma once

#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace cqtest {

// A key and a certificate for 127.0.0.1 signed by itself, made at test time,
// that no client trusts. Move-only owner.
class SelfSignedCertificate {
public:
    SelfSignedCertificate();
    ~SelfSignedCertificate();
    SelfSignedCertificate(SelfSignedCertificate&& other) noexcept;
    SelfSignedCertificate& operator=(SelfSignedCertificate&& other) noexcept;
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    bool valid() const { return certificate_ && key_; }
    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }

private:
    void reset();
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
};

}
