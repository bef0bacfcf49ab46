# Every binary, the Windows program and library and the native test builds
# alike, is built to make a memory fault harder to turn into an attack:
#  - stack protection: functions with arrays or addresses of locals check a
#    canary before they return. mingw-w64 takes __stack_chk_fail from GCC's
#    libssp, which the Windows binaries link statically (the driver adds it
#    at link time when it sees the option), so they import no libssp DLL.
#  - _FORTIFY_SOURCE=2: copies into buffers of known size go through checking
#    variants (__memcpy_chk, ...; libssp again on Windows). It works only
#    with optimization, and glibc warns without it, so Debug builds go
#    without.
#  - Windows: ASLR with high-entropy addresses and DEP, stated although
#    binutils sets them by default, so that a change of toolchain cannot drop
#    them unseen; the release checks read them from the zip's binaries.
# Control Flow Guard needs compiler and linker support that GCC and binutils
# for mingw-w64 do not have.
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
if(WIN32)
  add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
endif()
