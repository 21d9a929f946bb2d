add_library(pairloom_warnings INTERFACE)
target_compile_options(pairloom_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough>)
if(PAIRLOOM_WERROR)
  target_compile_options(pairloom_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
