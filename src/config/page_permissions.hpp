// PagePermissions: the shell and plugin operations a page may call. Each entry is limited to
// windows whose label matches "main" and to pages of the app's own origin; the splash page
// may call none. The program's commands are not in this table and not limited by it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "config/glob_pattern.hpp"
#include "platform/result.hpp"

namespace pairloom::config {

enum class ExecutionContext { local, remote };

struct PermissionEntry {
  std::string_view operation;  // "window.minimize", "dialog.open", …
  ExecutionContext context;
  GlobPattern windows;
};

class PagePermissions {
 public:
  PagePermissions(std::vector<PermissionEntry> entries, std::vector<GlobPattern> url_scope);

  // Success when an entry grants the operation to this window and page; otherwise the
  // refusal text, which begins with the operation and "not allowed".
  Result<void> check(std::string_view operation, std::string_view window_label,
                     ExecutionContext page) const;

  // True when the opener may open the URL.
  bool url_in_scope(std::string_view url) const;

  std::span<const PermissionEntry> entries() const { return entries_; }
  std::span<const GlobPattern> url_scope() const { return url_scope_; }

 private:
  std::vector<PermissionEntry> entries_;
  std::vector<GlobPattern> url_scope_;
};

PagePermissions make_page_permissions();

}  // namespace pairloom::config
