# Hardening and reproducible paths, as Debian's dpkg-buildflags gives them with hardening=+all, for
# every build: Debian's own (which passes its flags in CXXFLAGS and LDFLAGS) gets none twice, and
# ./run.sh's build and the CPack .deb get the same protection without Debian's tools.
#   compile: -fstack-protector-strong, -fstack-clash-protection, -fcf-protection (x86),
#            -D_FORTIFY_SOURCE=2 where the code is optimised (glibc's checks need it),
#            -Wformat -Werror=format-security
#   link:    -Wl,-z,relro -Wl,-z,now, -pie
#   paths:   -ffile-prefix-map of the source and build folders, so that the program's debug
#            information and its build ID do not depend on where the tree was built
option(DQ_HARDEN "Build with the hardening flags of Debian's dpkg-buildflags (hardening=+all)" ON)
include(CheckCXXCompilerFlag)

string(TOUPPER "${CMAKE_BUILD_TYPE}" dq_bt)
set(dq_given "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${dq_bt}}")
set(dq_given_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${dq_bt}}")
set(dq_added "")

# Adds the flags after regex for compiling C++, where the compiler takes them, unless the flags
# given already hold a match of regex.
function(dq_compile_flag regex)
  if(NOT dq_given MATCHES "${regex}")
    string(JOIN " " flags ${ARGN})
    string(MAKE_C_IDENTIFIER "DQ_HAS${flags}" var)
    check_cxx_compiler_flag("${flags}" ${var})
    if(${var})
      add_compile_options(${ARGN})
      # Code generation flags go to the link too: with link-time optimisation the code is made
      # there, and without -fcf-protection there the program is not marked as protected.
      if(flags MATCHES "^-f")
        add_link_options(${ARGN})
      endif()
      set(dq_added "${dq_added} ${flags}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(DQ_HARDEN)
  dq_compile_flag("-fstack-protector" -fstack-protector-strong)
  dq_compile_flag("-fstack-clash-protection" -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    dq_compile_flag("-fcf-protection" -fcf-protection)
  endif()
  dq_compile_flag("-Werror=format-security" -Wformat -Werror=format-security)
  # glibc's fortified calls work only in optimised code, and warn (an error under -Werror)
  # otherwise; the sanitizers check those calls themselves.
  set(dq_fortified OFF)
  if(dq_given MATCHES "-D_FORTIFY_SOURCE=[1-9]")
    set(dq_fortified ON)
  elseif(NOT dq_given MATCHES "-D_FORTIFY_SOURCE" AND NOT DQ_SANITIZE AND NOT DQ_FUZZ)
    if(dq_given MATCHES "(^| )-O[1-3sz]?( |$)")
      add_compile_definitions(_FORTIFY_SOURCE=2)
      string(APPEND dq_added " -D_FORTIFY_SOURCE=2")
      set(dq_fortified ON)
    else()
      message(WARNING "Build type '${CMAKE_BUILD_TYPE}' with flags '${dq_given}' does not optimise: "
                      "no _FORTIFY_SOURCE, so glibc's checked calls are off in this build")
    endif()
  endif()
  foreach(flag -Wl,-z,relro -Wl,-z,now)
    if(NOT dq_given_link MATCHES "${flag}")
      add_link_options(${flag})
      string(APPEND dq_added " ${flag}")
    endif()
  endforeach()
  # Position-independent executables: Qt has its users compile with -fPIC already (-fPIE, which
  # CMake's POSITION_INDEPENDENT_CODE would put after it, breaks Qt's signal connections), so
  # only the link needs -pie, where the toolchain does not make one by default.
  if(NOT dq_given_link MATCHES "(^| )-pie( |$)")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -pie")
    string(APPEND dq_added " -pie")
  endif()
endif()

# Whether this build's program is to pass hardening-check (desktop.hardened, desktop.deb): not the
# sanitizer and fuzzing builds, nor one that does not optimise.
set(DQ_HARDENED OFF)
if(DQ_HARDEN AND dq_fortified AND NOT DQ_SANITIZE AND NOT DQ_FUZZ)
  set(DQ_HARDENED ON)
endif()

# Reproducible: no build folder in the objects. The build folder is mapped after the source
# folder, so that it wins where it lies inside it.
if(NOT dq_given MATCHES "-f(file|debug)-prefix-map=")
  foreach(map "${PROJECT_SOURCE_DIR}=." "${PROJECT_BINARY_DIR}=build")
    add_compile_options("-ffile-prefix-map=${map}")
    # With link-time optimisation the code is compiled again at the link.
    add_link_options("-ffile-prefix-map=${map}")
  endforeach()
  string(APPEND dq_added " -ffile-prefix-map")
endif()
if(dq_added)
  message(STATUS "Hardening and reproducibility flags added:${dq_added}")
else()
  message(STATUS "Hardening and reproducibility flags: all given by CXXFLAGS and LDFLAGS already")
endif()
