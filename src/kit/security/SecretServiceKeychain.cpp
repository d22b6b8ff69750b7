#include "kit/security/SecretServiceKeychain.h"

#include <algorithm>

#include <libsecret/secret.h>

namespace kit {

namespace {

    const SecretSchema* schema()
    {
        static const SecretSchema s = {
            "com.colloquo.GenericPassword",
            SECRET_SCHEMA_NONE,
            {
                { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
                { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
                { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
            },
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        return &s;
    }

    // Owns a GError and frees it.
    class ErrorSlot {
    public:
        ErrorSlot() = default;
        ErrorSlot(const ErrorSlot&) = delete;
        ErrorSlot& operator=(const ErrorSlot&) = delete;
        ~ErrorSlot()
        {
            if (error_) {
                g_error_free(error_);
            }
        }
        GError** out() { return &error_; }
        explicit operator bool() const { return error_ != nullptr; }
        std::string text() const { return error_ && error_->message ? error_->message : "Unknown error"; }

    private:
        GError* error_ = nullptr;
    };

}

std::shared_ptr<SecretServiceKeychain> SecretServiceKeychain::connect(std::string* why)
{
    ErrorSlot error;
    // Collections are not loaded: loading reads every item, and fails when
    // another program deletes one meanwhile.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!service) {
        if (why) {
            *why = error.text();
        }
        return nullptr;
    }
    ErrorSlot aliasError;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
        SECRET_COLLECTION_NONE, nullptr, aliasError.out());
    // Without an unlocked default collection every store would need a
    // prompt that may never be answered.
    const bool usable = collection && !secret_collection_get_locked(collection);
    if (collection) {
        g_object_unref(collection);
    }
    if (!usable) {
        if (why) {
            *why = aliasError ? aliasError.text()
                              : std::string(collection ? "the default collection is locked" : "no default collection");
        }
        g_object_unref(service);
        return nullptr;
    }
    return std::shared_ptr<SecretServiceKeychain>(new SecretServiceKeychain(service));
}

SecretServiceKeychain::SecretServiceKeychain(_SecretService* service)
    : service_(service)
{
}

SecretServiceKeychain::~SecretServiceKeychain()
{
    if (service_) {
        g_object_unref(service_);
    }
}

KeychainResult SecretServiceKeychain::password(const std::string& service, const std::string& account)
{
    ErrorSlot error;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, error.out(), "service", service.c_str(), "account",
        account.c_str(), nullptr);
    if (error) {
        return KeychainResult::failure(error.text());
    }
    if (!secret) {
        return KeychainResult::missing();
    }
    KeychainResult result;
    result.secret = secret;
    secret_password_free(secret);
    return result;
}

KeychainResult SecretServiceKeychain::setPassword(const std::string& service, const std::string& account,
    const std::string& secret)
{
    ErrorSlot error;
    const std::string label = account + " (" + service + ")";
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        secret.c_str(), nullptr, error.out(), "service", service.c_str(), "account", account.c_str(), nullptr);
    if (!stored || error) {
        return KeychainResult::failure(error.text());
    }
    return KeychainResult::success();
}

KeychainResult SecretServiceKeychain::deletePassword(const std::string& service, const std::string& account)
{
    ErrorSlot error;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, error.out(), "service", service.c_str(),
        "account", account.c_str(), nullptr);
    if (error) {
        return KeychainResult::failure(error.text());
    }
    return removed ? KeychainResult::success() : KeychainResult::missing();
}

KeychainResult SecretServiceKeychain::accounts(const std::string& service)
{
    ErrorSlot error;
    GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, error.out(), "service",
        service.c_str(), nullptr);
    if (error) {
        if (items) {
            g_list_free_full(items, g_object_unref);
        }
        return KeychainResult::failure(error.text());
    }
    KeychainResult result;
    for (GList* node = items; node; node = node->next) {
        GHashTable* attributes = secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(node->data));
        if (!attributes) {
            continue;
        }
        if (auto* account = static_cast<const gchar*>(g_hash_table_lookup(attributes, "account"))) {
            result.accounts.emplace_back(account);
        }
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    std::sort(result.accounts.begin(), result.accounts.end());
    result.accounts.erase(std::unique(result.accounts.begin(), result.accounts.end()), result.accounts.end());
    return result;
}

}
