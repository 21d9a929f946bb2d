// StateRegistry: the shell's managed state, one value per type, registered at start-up and
// looked up by type from commands and tasks on any thread.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace pairloom::shell {

class StateRegistry {
 public:
  // Registers the value for its type; false when the type already has a value.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::unique_lock lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The value registered for T, or null when there is none.
  template <class T>
  std::shared_ptr<T> get() const {
    std::shared_lock lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace pairloom::shell
