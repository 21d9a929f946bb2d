#include "shell/gtk/asset_scheme.hpp"

#include <memory>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "config/asset_request.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace pairloom::shell::gtk {
namespace {

using Bytes = std::vector<std::uint8_t>;

void free_bytes(gpointer data) {
  std::unique_ptr<Bytes>(static_cast<Bytes*>(data));
}

// The path of the URI as it was sent, still percent-encoded: the request rule decodes it.
// Relaxed, because a "%" that starts no escape (in the path, query or fragment) is valid in
// a web URL and must not make the whole request fall back to the application page.
std::string encoded_path(const gchar* uri) {
  GUri* parsed =
      uri != nullptr
          ? g_uri_parse(uri,
                        static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED),
                        nullptr)
          : nullptr;
  if (parsed == nullptr) return "/";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

void serve(WebKitURISchemeRequest* request, gpointer table_data) {
  const auto& table = *static_cast<const config::AssetTable*>(table_data);
  const std::string path = encoded_path(webkit_uri_scheme_request_get_uri(request));
  config::AssetResponse response = config::resolve_asset_request(table, path);
  if (response.key.empty()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  auto body = std::make_unique<Bytes>(std::move(response.body));
  const gsize size = body->size();
  const guint8* data = body->data();
  GBytes* bytes = g_bytes_new_with_free_func(data, size, free_bytes, body.release());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(answer, 200, "OK");
  const std::string type(response.content_type);
  webkit_uri_scheme_response_set_content_type(answer, type.c_str());
  // The type above stays inside WebKit; the page's fetch() reads only the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const config::AssetTable& table) {
  webkit_web_context_register_uri_scheme(context, config::kAssetScheme, serve,
                                         const_cast<config::AssetTable*>(&table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kAssetScheme);
}

}  // namespace pairloom::shell::gtk
