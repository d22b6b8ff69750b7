// libsecret leaks a few bytes inside GIO for every item a search creates
// (each item itself is freed); the test binary should not fail for it.
// GLib has no frame pointers, so allocations are traced the slow way for
// the suppression to see libsecret's frame.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:secret_item_new_for_dbus_path\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
