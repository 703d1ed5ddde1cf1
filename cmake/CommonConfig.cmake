# One place for warnings and Qt's safety defines; every target links tavik_options.
# Tests take the warnings only: their tables read better with plain string literals.
add_library(tavik_warnings INTERFACE)
target_compile_options(tavik_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor>
    $<$<CXX_COMPILER_ID:MSVC>:/W4>)
if(TAVIK_WERROR)
    target_compile_options(tavik_warnings INTERFACE
        $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>
        $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()
option(TAVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TAVIK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

option(TAVIK_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(TAVIK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

add_library(tavik_options INTERFACE)
target_link_libraries(tavik_options INTERFACE tavik_warnings)
target_compile_definitions(tavik_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_BYTEARRAY
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# tavik_add_test(NAME name SOURCES ... LIBS ...)
function(tavik_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test tavik_warnings ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 120 ENVIRONMENT "${env}")
endfunction()
