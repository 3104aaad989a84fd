// The room library is built as an add-on of a JavaScript runtime and names
// that runtime's entry points, though the program never reaches them: it
// speaks to the library through its plain C entry points only. These
// stand-ins satisfy the names so the library loads; each fails if called.
extern "C" {
int napi_add_env_cleanup_hook() { return 9; }
int napi_call_function() { return 9; }
int napi_call_threadsafe_function() { return 9; }
int napi_coerce_to_string() { return 9; }
int napi_create_arraybuffer() { return 9; }
int napi_create_bigint_words() { return 9; }
int napi_create_error() { return 9; }
int napi_create_external_arraybuffer() { return 9; }
int napi_create_function() { return 9; }
int napi_create_object() { return 9; }
int napi_create_promise() { return 9; }
int napi_create_reference() { return 9; }
int napi_create_string_utf8() { return 9; }
int napi_create_threadsafe_function() { return 9; }
int napi_create_typedarray() { return 9; }
int napi_define_class() { return 9; }
int napi_delete_reference() { return 9; }
int napi_fatal_exception() { return 9; }
int napi_get_and_clear_last_exception() { return 9; }
int napi_get_cb_info() { return 9; }
int napi_get_global() { return 9; }
int napi_get_named_property() { return 9; }
int napi_get_prototype() { return 9; }
int napi_get_reference_value() { return 9; }
int napi_get_typedarray_info() { return 9; }
int napi_get_undefined() { return 9; }
int napi_get_value_bigint_words() { return 9; }
int napi_get_value_bool() { return 9; }
int napi_get_value_string_utf8() { return 9; }
int napi_get_value_uint32() { return 9; }
int napi_is_error() { return 9; }
int napi_is_exception_pending() { return 9; }
int napi_reference_unref() { return 9; }
int napi_reject_deferred() { return 9; }
int napi_release_threadsafe_function() { return 9; }
int napi_remove_env_cleanup_hook() { return 9; }
int napi_resolve_deferred() { return 9; }
int napi_set_named_property() { return 9; }
int napi_strict_equals() { return 9; }
int napi_throw() { return 9; }
int napi_throw_error() { return 9; }
int napi_typeof() { return 9; }
int napi_unref_threadsafe_function() { return 9; }
int napi_unwrap() { return 9; }
int napi_wrap() { return 9; }
}
