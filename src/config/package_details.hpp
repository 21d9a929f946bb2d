// PackageDetails: what the program says about itself (name, version, authors).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace pairloom::config {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // after "-", empty when none
  std::string build;        // after "+", empty when none
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with numbers that have no leading zero.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

Result<PackageDetails> make_package_details();

}  // namespace pairloom::config
