/*
 * Answers WebKit's requests for the app's scheme out of a table of brotli-compressed assets.
 * Registration hands WebKit the serve callback with the table's address as its user data. For each
 * request the callback checks the origin, resolves the path to an entry, decompresses it and
 * finishes the request with either a response or an error.
 */
#include "platform/asset_scheme.h"

#include <string>

#include "lib/assets/asset_lookup.h"
#include "lib/assets/brotli_decode.h"
#include "lib/assets/content_type.h"
#include "lib/log/log.h"

namespace brisvale::platform {
namespace {

// Every failure carries the same not-found code, so only the message tells them apart. The error
// stays ours after the call and is freed here.
void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& table = *static_cast<const assets::AssetTable*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // A null address becomes an empty text, which fails the origin check.
    if (!is_app_uri(uri ? uri : "")) return finish_with_error(request, "unknown host");

    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    const assets::AssetEntry* entry = assets::resolve_request(table, raw_path ? raw_path : "/");
    if (!entry) return finish_with_error(request, "asset not found");

    auto body = assets::brotli_decompress(assets::compressed_bytes(table, *entry));
    if (!body) {
        log::error(log::kLibTarget, "embedded asset is damaged",
                   {log::text("path", entry->path), log::display("error", body.error())});
        return finish_with_error(request, "asset damaged");
    }

    // WebKit may read the stream after this function returns, so the body lives on the heap and is
    // deleted when the last reference to the bytes goes.
    auto* owned = new std::string(std::move(body.value()));
    const auto size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    const std::string type(assets::content_type_for(entry->path));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Given headers replace WebKit's own, so the type is repeated here for the page's fetch().
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // This call takes ownership of the headers, so they are not released below, unlike the
    // response and the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

bool is_app_uri(std::string_view uri) {
    const std::string prefix = std::string(kAppOrigin) + "/";
    return uri == kAppOrigin || uri.substr(0, prefix.size()) == prefix;
}

void register_asset_scheme(WebKitWebContext* context, const assets::AssetTable& table) {
    const std::string scheme(kAppScheme);
    // The cast only fits the untyped user data; the callback reads the table as const. With no
    // destroy function, WebKit never frees it.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<assets::AssetTable*>(&table),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace brisvale::platform
