# Our own targets build with warnings as errors; third-party code (GoogleTest)
# is not touched by this.
function(sorvani_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)
endfunction()

# The program holds its text in UTF-8 and calls Windows' wide functions; with
# UNICODE defined, a call without its A or W is the wide one, never the
# code page's.
function(sorvani_utf8 target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=UTF-8)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  endif()
endfunction()

# Texts of the test programs that talk to the program in code page 932 are
# written in UTF-8 in the sources and stored as Shift-JIS in the binaries.
function(sorvani_sjis target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
endfunction()

# Windows binaries carry no runtime DLL of their own: libgcc, libstdc++ and
# winpthread are linked in.
function(sorvani_static_runtime target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()
