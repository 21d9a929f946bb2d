// Keeps native tests off the user's folders. The first use in a process makes a private
// root and points HOME, TMPDIR, the XDG folders (so the trash, the settings store and the
// file-type handlers) and the session bus into it, before GLib reads and caches them.
// A file manager stand-in, registered as the default handler of folders, writes each
// folder it is asked to open into `revealed_file()`.
//
// A ScratchFolder gives each test a fresh folder of its own, with TMPDIR and
// XDG_CONFIG_HOME pointed into it (the code under test reads both afresh on every call),
// and removes it and restores both at the end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace pairloom::testing {

namespace fs = std::filesystem;

inline void write_text_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return content;
}

class HermeticEnvironment {
 public:
  static const HermeticEnvironment& get() {
    static const HermeticEnvironment environment;
    return environment;
  }

  const fs::path& root() const { return root_; }
  fs::path data_home() const { return root_ / "data"; }
  fs::path config_home() const { return root_ / "config"; }
  fs::path trash_files() const { return data_home() / "Trash" / "files"; }
  fs::path revealed_file() const { return root_ / "revealed"; }

  HermeticEnvironment(const HermeticEnvironment&) = delete;
  HermeticEnvironment& operator=(const HermeticEnvironment&) = delete;

 private:
  HermeticEnvironment() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/pairloom-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Tests that drop their privileges must still reach their trees below it.
    ::chmod(root_.c_str(), 0755);
    for (const char* folder :
         {"home", "tmp", "data", "config", "system-data", "system-config", "runtime"}) {
      fs::create_directories(root_ / folder);
    }
    ::chmod((root_ / "runtime").c_str(), 0700);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "system-data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "system-config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);

    const fs::path handler = root_ / "file-manager";
    write_text_file(handler,
                    "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + revealed_file().string() + "'\n");
    ::chmod(handler.c_str(), 0755);
    write_text_file(data_home() / "applications" / "pairloom-test-file-manager.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test File Manager\nExec=" +
                        handler.string() + " %u\nMimeType=inode/directory;\n");
    write_text_file(config_home() / "mimeapps.list",
                    "[Default Applications]\ninode/directory=pairloom-test-file-manager.desktop\n");
    // GLib reads these once per process; make it read them now, not inside a test that
    // has pointed XDG_CONFIG_HOME elsewhere.
    (void)g_get_user_config_dir();
    (void)g_get_user_data_dir();
  }

  ~HermeticEnvironment() {
    std::error_code error;
    fs::remove_all(root_, error);
  }

  fs::path root_;
};

// Every test program that includes this header is hermetic from its first line on.
inline const bool kHermeticEnvironmentReady = (HermeticEnvironment::get(), true);

class ScratchFolder {
 public:
  ScratchFolder() {
    const auto& environment = HermeticEnvironment::get();
    std::string pattern = (environment.root() / "scratch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::create_directories(temp_folder());
    fs::create_directories(config_home());
    saved_tmpdir_ = std::getenv("TMPDIR");
    saved_config_ = std::getenv("XDG_CONFIG_HOME");
    ::setenv("TMPDIR", temp_folder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
  }
  ~ScratchFolder() {
    ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
    std::error_code error;
    fs::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path temp_folder() const { return path_ / "tmp"; }
  fs::path config_home() const { return path_ / "config"; }

  // Writes a file (and its folders) below the scratch folder; returns its path.
  fs::path file(const fs::path& relative, const std::string& content = {}) const {
    write_text_file(path_ / relative, content);
    return path_ / relative;
  }
  fs::path folder(const fs::path& relative) const {
    fs::create_directories(path_ / relative);
    return path_ / relative;
  }

 private:
  fs::path path_;
  std::string saved_tmpdir_;
  std::string saved_config_;
};

// Points one environment variable elsewhere for a test, and back at its end.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const fs::path& value) : name_(name) {
    if (const char* saved = std::getenv(name)) saved_ = saved;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Sets both access and modification time of a fixture file.
inline void set_modified(const fs::path& path, std::int64_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace pairloom::testing
