add_library(pairloom_warnings INTERFACE)
target_compile_options(pairloom_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough>)
# GCC 12 reports std::string concatenation at -O3 as overlapping memcpy (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pairloom_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(PAIRLOOM_WERROR)
  target_compile_options(pairloom_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
