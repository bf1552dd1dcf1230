# One place for warnings and sanitizers; every target of ours calls lumora_target().
set(LUMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Wnull-dereference -Wdouble-promotion -Wformat=2 -Werror
                    # GCC 12 at -O3 reports std::string joins as overlapping copies (its bug 105329).
                    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(LUMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(lumora_target target)
  target_compile_options(${target} PRIVATE ${LUMORA_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
