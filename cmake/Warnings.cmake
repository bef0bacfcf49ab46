# Our own targets build with warnings as errors; third-party code (GoogleTest)
# is not touched by this.
function(sorvani_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)
endfunction()

# UI texts and archiver messages are written in UTF-8 in the sources and stored
# as Shift-JIS in the binaries, the code page of the target system.
function(sorvani_sjis target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
endfunction()

# Windows binaries carry no runtime DLL of their own: libgcc, libstdc++ and
# winpthread are linked in.
function(sorvani_static_runtime target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()
