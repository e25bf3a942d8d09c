# Hardened optimised builds, the way the distribution builds its packages:
# checked string and memory functions where the compiler knows the sizes,
# stack guards in functions that hold arrays, and relocations made read-only
# and resolved at start. Debug builds (the sanitizer build among them) go
# without: the checked functions need an optimised build.
option(HARVEL_HARDENING "Build optimised programs hardened" ON)
if(HARVEL_HARDENING)
  add_compile_options(
    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>"
    "$<$<NOT:$<CONFIG:Debug>>:-fstack-protector-strong>")
  add_link_options(
    "$<$<NOT:$<CONFIG:Debug>>:LINKER:-z,relro>"
    "$<$<NOT:$<CONFIG:Debug>>:LINKER:-z,now>")
endif()
