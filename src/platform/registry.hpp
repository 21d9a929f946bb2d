// The current user's settings store, shaped like the Windows registry: keys that hold
// named string values and subkeys. Only the program's own entries live here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace pairloom::platform {

// An open key, closed when the object goes away. Failures carry the system's error text.
class RegistryKey {
 public:
  // Creates or opens a key below the user's root; `path` separates keys with a backslash.
  static Result<RegistryKey> create(std::string_view path);

  RegistryKey(RegistryKey&&) noexcept;
  RegistryKey& operator=(RegistryKey&&) noexcept;
  ~RegistryKey();

  Result<RegistryKey> create_subkey(std::string_view name) const;

  // Writes a string value, replacing what the value held; the empty name is the key's
  // default value.
  Result<void> set_string(std::string_view name, std::string_view data) const;
  Result<std::string> get_string(std::string_view name) const;

  struct Handle;

 private:
  explicit RegistryKey(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace pairloom::platform
