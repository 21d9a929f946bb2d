// Owners for GLib and GIO values: a GObject reference, a GVariant, a g_malloc'ed string,
// and a slot that receives a GError.
// Each is released exactly once, on every path.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace pairloom::platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Receives a GError from a GLib call: pass `out()` as the GError** argument.
class GErrorSlot {
 public:
  GError** out() { return &raw_; }
  ~GErrorSlot() {
    if (raw_ != nullptr) g_error_free(raw_);
  }
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;

  bool failed() const { return raw_ != nullptr; }
  std::string message() const { return raw_ != nullptr ? raw_->message : std::string(); }

 private:
  GError* raw_ = nullptr;
};

}  // namespace pairloom::platform
