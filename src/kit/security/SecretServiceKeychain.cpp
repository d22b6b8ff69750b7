/*
 * Stores generic passwords through libsecret's asynchronous D-Bus calls, each one run by
 * BoundedCall on a private main context and cut off after kCallSeconds, so that no call can block
 * on an unlock prompt. connect opens a session and keeps the service only when the default
 * collection is unlocked. After that, each operation searches by the schema's service and account
 * attributes and then works on item paths. A failed search or store, a timeout, or a locked match
 * calls fallBack, and from then on the in-memory MemoryKeychain answers every call, so items
 * already in the Secret Service are no longer seen.
 */
#include "kit/security/SecretServiceKeychain.h"

#include "kit/base/Log.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// The calls on item and collection paths are how a search can tell locked
// items from unlocked ones without unlocking any.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

namespace kit {

namespace {

    // Two string attributes, service and account, with a null-named entry ending the list. The
    // trailing zeros fill the remaining fields. Searches pass this schema, and setPassword writes
    // its name as xdg:schema, so the items it creates match those searches.
    const SecretSchema* schema()
    {
        // A function-local static is built once, so the returned pointer stays valid for every
        // call of the run.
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
        // Passed to one *_finish call as its GError out-parameter, which must still be empty at
        // that point, so each ErrorSlot serves exactly one call.
        GError** out() { return &error_; }
        explicit operator bool() const { return error_ != nullptr; }
        // Gives a fixed text when no error was set or the error has no message, so failureText
        // always has something to report.
        std::string text() const { return error_ && error_->message ? error_->message : "Unknown error"; }

    private:
        GError* error_ = nullptr;
    };

    // The main context of every keychain call, kept for the whole run: the
    // proxies made in a call tidy up on the context they were made on, so it
    // is drained before and after each call rather than thrown away.
    GMainContext* keychainContext()
    {
        // Created on first use and never unreffed, so proxies made in earlier calls can still
        // dispatch their cleanup on this context later.
        static GMainContext* context = g_main_context_new();
        return context;
    }

    void drain(GMainContext* context)
    {
        // Dispatches everything that is ready without blocking; g_main_context_iteration with
        // FALSE returns false once nothing was dispatched.
        while (g_main_context_iteration(context, FALSE)) {
        }
    }

    // One asynchronous libsecret call run on the keychain's own main context
    // and waited for at most `seconds`; after that it is cancelled. The
    // result (a reference the caller finishes) is null when even the
    // cancellation did not end it within a second more.
    class BoundedCall {
    public:
        using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

        BoundedCall(double seconds, const Start& start)
        {
            GMainContext* context = keychainContext();
            // Made the thread default so libsecret attaches its asynchronous work and its callback
            // to this context. It is popped only at the end, after a final drain.
            g_main_context_push_thread_default(context);
            // Clears anything left over from earlier calls, such as late answers of abandoned
            // calls or proxy teardown, before this call starts.
            drain(context);
            GCancellable* cancellable = g_cancellable_new();
            // On the heap: an abandoned call may still answer later.
            auto* slot = new GAsyncResult*(nullptr);
            // done stores a new reference to the result in *slot, and the loop below waits for
            // that pointer to become non-null.
            start(cancellable, &BoundedCall::done, slot);
            // With 3.0 seconds, deadline is now plus 3,000,000 microseconds, and giveUp is one
            // second after that, at now plus 4,000,000.
            const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
            const gint64 giveUp = deadline + G_USEC_PER_SEC;
            while (!*slot) {
                const gint64 now = g_get_monotonic_time();
                // At the deadline the call is cancelled exactly once. timedOut_ stays true even if
                // the cancelled call still answers before giveUp.
                if (now >= deadline && !g_cancellable_is_cancelled(cancellable)) {
                    timedOut_ = true;
                    g_cancellable_cancel(cancellable);
                }
                // Past giveUp the loop ends with *slot still null, and the call is abandoned.
                if (now >= giveUp) {
                    break;
                }
                // A timer source wakes the wait at the next limit.
                const gint64 limit = g_cancellable_is_cancelled(cancellable) ? giveUp : deadline;
                // The remaining microseconds become whole milliseconds plus one, so the timer
                // never fires just short of the limit. For example, 2,500,700 µs left gives 2500 +
                // 1 = 2501 ms. A negative remainder clamps to 0, giving 1 ms.
                GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<gint64>((limit - now) / 1000, 0) + 1));
                g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
                g_source_attach(timer, context);
                // Blocks until some source on the context is ready: the call's completion or the
                // timer.
                g_main_context_iteration(context, TRUE);
                // The timer is removed whether or not it fired, so waking on the call's answer
                // leaves no stray source on the shared context.
                g_source_destroy(timer);
                g_source_unref(timer);
            }
            result_ = *slot;
            // The slot is freed only when the call answered. An abandoned call keeps it allocated,
            // because done may still write into it later.
            if (result_) {
                delete slot;
            }
            g_object_unref(cancellable);
            // Drains again so that work queued by the finished or cancelled call runs before this
            // context stops being the thread default.
            drain(context);
            g_main_context_pop_thread_default(context);
        }
        ~BoundedCall()
        {
            // Drops the reference taken in done, so a caller may use result() only while its
            // BoundedCall is alive.
            if (result_) {
                g_object_unref(result_);
            }
        }
        BoundedCall(const BoundedCall&) = delete;
        BoundedCall& operator=(const BoundedCall&) = delete;

        GAsyncResult* result() const { return result_; }
        bool timedOut() const { return timedOut_; }

    private:
        // Runs during an iteration of the keychain context, possibly after the BoundedCall that
        // started the call has gone.
        static void done(GObject*, GAsyncResult* result, gpointer slot)
        {
            *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
        }

        GAsyncResult* result_ = nullptr;
        bool timedOut_ = false;
    };

    // What a failed call says: its error, or that it took too long.
    std::string failureText(const BoundedCall& call, const ErrorSlot& error)
    {
        // A timed-out call is reported as slow rather than by its error text, because its answer,
        // if any, came after the cancellation.
        if (call.timedOut() || !call.result()) {
            return "the Secret Service did not answer in time";
        }
        return error.text();
    }

    GHashTable* attributesFor(const std::string& service, const std::string* account)
    {
        // The table has no destroy functions and borrows the key literals and the strings'
        // buffers. The strings must therefore outlive it, and each caller unrefs the table while
        // they are still in scope. A null account leaves that attribute out, so the search matches
        // every account of the service.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
        if (account) {
            g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account->c_str()));
        }
        return attributes;
    }

    // Item paths split the way libsecret returns them: unlocked items can be read at once, while
    // locked ones would need a prompt.
    struct Paths {
        std::vector<std::string> unlocked;
        std::vector<std::string> locked;
    };

    std::vector<std::string> takePaths(gchar** paths)
    {
        std::vector<std::string> out;
        // Copies a null-terminated path array and then frees it. A null array gives an empty
        // vector.
        for (gchar** p = paths; p && *p; ++p) {
            out.emplace_back(*p);
        }
        g_strfreev(paths);
        return out;
    }

    // The items of the schema with these attributes, without unlocking any.
    std::optional<Paths> search(SecretService* service, GHashTable* attributes, std::string* why)
    {
        // start is invoked inside the BoundedCall constructor, so the reference captures of
        // service and attributes are used while this frame is live.
        BoundedCall call(SecretServiceKeychain::kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_service_search_for_dbus_paths(service, schema(), attributes, c, cb, data);
        });
        ErrorSlot error;
        gchar** unlocked = nullptr;
        gchar** locked = nullptr;
        // finish is called only when a result arrived; a null result means the wait gave up.
        if (!call.result()
            || !secret_service_search_for_dbus_paths_finish(service, call.result(), &unlocked, &locked, error.out())) {
            *why = failureText(call, error);
            return std::nullopt;
        }
        return Paths { takePaths(unlocked), takePaths(locked) };
    }

    // The default collection's path when it is unlocked, else nullopt with `why`.
    std::optional<std::string> unlockedDefaultCollection(SecretService* service, std::string* why)
    {
        BoundedCall alias(SecretServiceKeychain::kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_service_read_alias_dbus_path(service, "default", c, cb, data);
        });
        ErrorSlot error;
        // Reads the object path behind the "default" alias. The finish call runs only when the
        // call answered.
        gchar* path = alias.result() ? secret_service_read_alias_dbus_path_finish(service, alias.result(), error.out()) : nullptr;
        // A null path with no error means the service answered but has no default alias, and it is
        // reported that way rather than as a call failure.
        if (!path) {
            *why = alias.result() && !error ? "there is no default collection" : failureText(alias, error);
            return std::nullopt;
        }
        std::string collectionPath(path);
        g_free(path);
        // A proxy made now reads the lock state as it is now.
        BoundedCall proxy(SecretServiceKeychain::kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_collection_new_for_dbus_path(service, collectionPath.c_str(), SECRET_COLLECTION_NONE, c, cb, data);
        });
        ErrorSlot proxyError;
        SecretCollection* collection = proxy.result() ? secret_collection_new_for_dbus_path_finish(proxy.result(), proxyError.out()) : nullptr;
        if (!collection) {
            *why = failureText(proxy, proxyError);
            return std::nullopt;
        }
        // Read from the fresh proxy. Only the path is kept, so the collection reference is dropped
        // at once.
        const bool locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
        if (locked) {
            *why = "the default collection is locked";
            return std::nullopt;
        }
        return collectionPath;
    }

}

std::shared_ptr<SecretServiceKeychain> SecretServiceKeychain::connect(std::string* why)
{
    std::string problem;
    // Collections are not loaded: loading reads every item, and fails when
    // another program deletes one meanwhile.
    BoundedCall call(kCallSeconds, [](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, data);
    });
    ErrorSlot error;
    // open_finish returns a new reference. The keychain adopts it on success, and it is released
    // below when the default collection is not usable.
    SecretService* service = call.result() ? secret_service_open_finish(call.result(), error.out()) : nullptr;
    if (!service) {
        problem = failureText(call, error);
    } else if (!unlockedDefaultCollection(service, &problem)) {
        // Without an unlocked default collection every store would need a
        // prompt that may never be answered.
        g_object_unref(service);
        service = nullptr;
    }
    if (!service) {
        if (why) {
            *why = problem;
        }
        return nullptr;
    }
    // Built with new rather than make_shared because the constructor is private.
    return std::shared_ptr<SecretServiceKeychain>(new SecretServiceKeychain(service));
}

SecretServiceKeychain::SecretServiceKeychain(_SecretService* service)
    : service_(service)
{
}

SecretServiceKeychain::~SecretServiceKeychain()
{
    // Releases the service reference adopted from connect.
    if (service_) {
        g_object_unref(service_);
    }
}

void SecretServiceKeychain::fallBack(const std::string& why)
{
    // Only the first cause is logged, and the switch cannot be undone. The memory keychain starts
    // empty, so passwords stored in the Secret Service cannot be read after the switch.
    if (!fallenBack_) {
        fallenBack_ = true;
        Log::warning("The Secret Service cannot be used (" + why
            + "); passwords are kept in memory from now on and last only until the program ends.");
    }
}

KeychainResult SecretServiceKeychain::password(const std::string& service, const std::string& account)
{
    // Once fallen back, the Secret Service is not asked again for the rest of this object's life.
    if (fallenBack_) {
        return fallback_.password(service, account);
    }
    std::string why;
    GHashTable* attributes = attributesFor(service, &account);
    auto paths = search(service_, attributes, &why);
    g_hash_table_unref(attributes);
    if (!paths) {
        fallBack(why);
        return fallback_.password(service, account);
    }
    // When only locked matches exist, reading would need an unlock prompt, so it falls back
    // instead of answering missing. No matches at all answers missing.
    if (paths->unlocked.empty()) {
        if (!paths->locked.empty()) {
            fallBack("the item is locked");
            return fallback_.password(service, account);
        }
        return KeychainResult::missing();
    }
    // When several unlocked items match, only the first path is read.
    const std::string& path = paths->unlocked.front();
    BoundedCall call(kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_service_get_secret_for_dbus_path(service_, path.c_str(), c, cb, data);
    });
    ErrorSlot error;
    SecretValue* value = call.result() ? secret_service_get_secret_for_dbus_path_finish(service_, call.result(), error.out()) : nullptr;
    if (!value) {
        // A finished call that gives neither a value nor an error is taken as "no secret", not as
        // a failure.
        if (call.result() && !error) {
            return KeychainResult::missing();
        }
        fallBack(failureText(call, error));
        return fallback_.password(service, account);
    }
    KeychainResult result;
    // secret_value_get_text returns null when the value is not text, and result.secret is then
    // left as default-constructed.
    if (const gchar* text = secret_value_get_text(value)) {
        result.secret = text;
    }
    secret_value_unref(value);
    return result;
}

KeychainResult SecretServiceKeychain::setPassword(const std::string& service, const std::string& account,
    const std::string& secret)
{
    if (fallenBack_) {
        return fallback_.setPassword(service, account, secret);
    }
    std::string why;
    // Stores go only into the unlocked default collection; checking it first keeps item creation
    // from needing an unlock prompt.
    auto collection = unlockedDefaultCollection(service_, &why);
    if (!collection) {
        fallBack(why);
        return fallback_.setPassword(service, account, secret);
    }
    // The item as libsecret's own password store makes it, so that items
    // stored before are still found and replaced.
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema()->name);
    g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
    // For example, account "me" and service "mail" give the label "me (mail)".
    const std::string label = account + " (" + service + ")";
    // The table owns its values (g_variant_unref on removal) but not its literal keys. ref_sink
    // turns each floating variant into a full reference that the table takes over.
    GHashTable* properties = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, reinterpret_cast<GDestroyNotify>(g_variant_unref));
    g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Label"), g_variant_ref_sink(g_variant_new_string(label.c_str())));
    g_hash_table_insert(properties, const_cast<char*>("org.freedesktop.Secret.Item.Attributes"), g_variant_ref_sink(g_variant_builder_end(&attributes)));
    SecretValue* value = secret_value_new(secret.c_str(), -1, "text/plain");
    BoundedCall call(kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        // SECRET_ITEM_CREATE_REPLACE replaces an item with the same attributes instead of adding a
        // second one.
        secret_service_create_item_dbus_path(service_, collection->c_str(), properties, value, SECRET_ITEM_CREATE_REPLACE, c, cb, data);
    });
    ErrorSlot error;
    gchar* item = call.result() ? secret_service_create_item_dbus_path_finish(service_, call.result(), error.out()) : nullptr;
    // value and properties are released on both outcomes, once the call has ended.
    secret_value_unref(value);
    g_hash_table_unref(properties);
    if (!item) {
        fallBack(failureText(call, error));
        return fallback_.setPassword(service, account, secret);
    }
    g_free(item);
    return KeychainResult::success();
}

KeychainResult SecretServiceKeychain::deletePassword(const std::string& service, const std::string& account)
{
    if (fallenBack_) {
        return fallback_.deletePassword(service, account);
    }
    std::string why;
    GHashTable* attributes = attributesFor(service, &account);
    auto paths = search(service_, attributes, &why);
    g_hash_table_unref(attributes);
    // Locked matches with no unlocked ones would need a prompt, so they fall back just as a failed
    // search does.
    if (!paths || (paths->unlocked.empty() && !paths->locked.empty())) {
        fallBack(paths ? "the item is locked" : why);
        return fallback_.deletePassword(service, account);
    }
    if (paths->unlocked.empty()) {
        return KeychainResult::missing();
    }
    // Every unlocked match is deleted in turn. The first failure stops the loop and is returned as
    // a failure without falling back, and items deleted before it stay deleted.
    for (const auto& path : paths->unlocked) {
        BoundedCall call(kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_service_delete_item_dbus_path(service_, path.c_str(), c, cb, data);
        });
        ErrorSlot error;
        if (!call.result() || !secret_service_delete_item_dbus_path_finish(service_, call.result(), error.out())) {
            return KeychainResult::failure(failureText(call, error));
        }
    }
    return KeychainResult::success();
}

KeychainResult SecretServiceKeychain::accounts(const std::string& service)
{
    if (fallenBack_) {
        return fallback_.accounts(service);
    }
    // Locked items are listed too: their attributes need no unlocking.
    GHashTable* attributes = attributesFor(service, nullptr);
    BoundedCall call(kCallSeconds, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        // SECRET_SEARCH_ALL returns every match rather than only the first. With no unlock flag
        // given, nothing is unlocked.
        secret_service_search(service_, schema(), attributes, SECRET_SEARCH_ALL, c, cb, data);
    });
    ErrorSlot error;
    GList* items = call.result() ? secret_service_search_finish(service_, call.result(), error.out()) : nullptr;
    g_hash_table_unref(attributes);
    // The error is checked rather than items, because an empty GList is null and is still a valid
    // answer.
    if (!call.result() || error) {
        g_list_free_full(items, g_object_unref);
        fallBack(failureText(call, error));
        return fallback_.accounts(service);
    }
    KeychainResult result;
    for (GList* node = items; node; node = node->next) {
        // Returns a new table reference that is released after its account is read; items without
        // attributes are skipped.
        GHashTable* found = secret_item_get_attributes(static_cast<SecretItem*>(node->data));
        if (!found) {
            continue;
        }
        if (auto* account = static_cast<const gchar*>(g_hash_table_lookup(found, "account"))) {
            result.accounts.emplace_back(account);
        }
        g_hash_table_unref(found);
    }
    g_list_free_full(items, g_object_unref);
    // Sorted and deduplicated because several items may share an account: a, b, a becomes a, b.
    std::sort(result.accounts.begin(), result.accounts.end());
    result.accounts.erase(std::unique(result.accounts.begin(), result.accounts.end()), result.accounts.end());
    return result;
}

}
