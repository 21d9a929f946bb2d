/*
 * Builds the page's permission table from a fixed list of operations and a fixed list of URL
 * patterns. It answers two questions: whether an operation may run for a window label and page
 * kind, and whether a URL may be opened. Every entry that make_page_permissions creates grants a
 * local page in a window labelled exactly "main".
 */
#include "config/page_permissions.hpp"

#include <array>
#include <string>

namespace pairloom::config {
namespace {

// The operations granted to the main window's page, in groups.
constexpr std::array<std::string_view, 103> kGrantedOperations = {
    // windows
    "window.close", "window.minimize", "window.maximize", "window.unmaximize",
    "window.toggleMaximize", "window.startDragging", "window.internalToggleMaximize",
    "window.title", "window.theme", "window.scaleFactor", "window.innerPosition",
    "window.outerPosition", "window.innerSize", "window.outerSize", "window.isFullscreen",
    "window.isMinimized", "window.isMaximized", "window.isFocused", "window.isDecorated",
    "window.isResizable", "window.isMaximizable", "window.isMinimizable", "window.isClosable",
    "window.isVisible", "window.isEnabled", "window.isAlwaysOnTop", "window.currentMonitor",
    "window.primaryMonitor", "window.availableMonitors", "window.monitorFromPoint",
    "window.cursorPosition", "window.getAllWindows", "window.activityName",
    "window.sceneIdentifier",
    // web view
    "webview.getAllWebviews", "webview.webviewPosition", "webview.webviewSize",
    "webview.internalToggleDevtools",
    // events
    "event.listen", "event.unlisten", "event.emit", "event.emitTo",
    // native dialogs
    "dialog.message", "dialog.open", "dialog.save",
    // opener
    "opener.openUrl", "opener.openPath", "opener.revealItemInDir",
    // paths
    "path.resolveDirectory", "path.resolve", "path.normalize", "path.join", "path.dirname",
    "path.extname", "path.basename", "path.isAbsolute",
    // application
    "app.name", "app.version", "app.shellVersion", "app.identifier", "app.bundleType",
    "app.supportsMultipleWindows", "app.registerListener", "app.removeListener",
    // images
    "image.new", "image.fromBytes", "image.fromPath", "image.rgba", "image.size",
    // menus
    "menu.createDefault", "menu.append", "menu.prepend", "menu.insert", "menu.remove",
    "menu.removeAt", "menu.items", "menu.get", "menu.text", "menu.setText", "menu.setIcon",
    "menu.setAccelerator", "menu.isChecked", "menu.setChecked", "menu.isEnabled", "menu.setEnabled",
    "menu.popup", "menu.setAsAppMenu", "menu.setAsWindowMenu", "menu.setAsHelpMenuForNsApp",
    "menu.setAsWindowsMenuForNsApp",
    // notification-area icon
    "tray.new", "tray.getById", "tray.removeById", "tray.setIcon", "tray.setIconAsTemplate",
    "tray.setIconWithAsTemplate", "tray.setMenu", "tray.setShowMenuOnLeftClick",
    "tray.setTempDirPath", "tray.setTitle", "tray.setTooltip", "tray.setVisible",
    // resources
    "resources.close"};

// Each pattern ends in a star, so only the scheme prefix is compared; a URL starting with "file:"
// matches none.
constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:*", "tel:*", "http://*",
                                                             "https://*"};

}  // namespace

PagePermissions::PagePermissions(std::vector<PermissionEntry> entries,
                                 std::vector<GlobPattern> url_scope)
    : entries_(std::move(entries)), url_scope_(std::move(url_scope)) {}

Result<void> PagePermissions::check(std::string_view operation, std::string_view window_label,
                                    ExecutionContext page) const {
  bool listed = false;
  // The loop keeps scanning after a name match, since another entry for the same operation could
  // grant a different window or context.
  for (const PermissionEntry& entry : entries_) {
    if (entry.operation != operation) continue;
    listed = true;
    if (entry.context == page && entry.windows.matches(window_label)) return {};
  }
  std::string text(operation);
  // listed separates an operation no entry names from one that is named but refused. For example,
  // "dialog.open" asked from window "splash" gets "dialog.open not allowed on window \"splash\"".
  if (!listed) return Failure{text + " not allowed: no permission grants this operation"};
  text += " not allowed on window \"";
  text += window_label;
  // A remote page gets the outside-the-app suffix even when the window label would have matched.
  text += page == ExecutionContext::local ? "\"" : "\" for a page outside the app";
  return Failure{std::move(text)};
}

bool PagePermissions::url_in_scope(std::string_view url) const {
  for (const GlobPattern& pattern : url_scope_) {
    // The first matching pattern grants; an empty scope refuses every URL.
    if (pattern.matches(url)) return true;
  }
  return false;
}

PagePermissions make_page_permissions() {
  std::vector<PermissionEntry> entries;
  // One entry is made per listed operation, so the reserve covers them all.
  entries.reserve(kGrantedOperations.size());
  for (std::string_view operation : kGrantedOperations) {
    // The views point at string literals, which have static storage duration and so outlive the
    // table. "main" has no star, so labels are compared exactly and "main2" is refused.
    entries.push_back({operation, ExecutionContext::local, GlobPattern("main")});
  }
  std::vector<GlobPattern> scope;
  for (std::string_view pattern : kOpenerUrlScope) scope.emplace_back(pattern);
  return PagePermissions(std::move(entries), std::move(scope));
}

}  // namespace pairloom::config
