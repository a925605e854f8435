# The hardening Debian builds its packages with (dpkg-buildflags): position-
# independent executables, a read-only relocation table bound at start-up,
# stack protection and glibc's checked string and memory functions. On for
# every build, so that what the tests run is what the package ships; not for
# WebAssembly, which has no such loader or libc checks (emscripten lacks the
# stack protector's guard).
if(EMSCRIPTEN)
  set(kestrow_hardening_default OFF)
else()
  set(kestrow_hardening_default ON)
endif()
option(KESTROW_HARDENING "Build with Debian's hardening flags" ${kestrow_hardening_default})
if(KESTROW_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # _FORTIFY_SOURCE checks only in optimised code (glibc warns without -O),
  # and a sanitizer build leaves it out: the checked functions would hide
  # the plain ones the sanitizer watches.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
