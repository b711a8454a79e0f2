# The tests' XDG_RUNTIME_DIR (cmake/TestEnvironment.cmake): cmake -DDIR=FOLDER -P TestRuntime.cmake
# makes FOLDER where it is missing and gives it the mode Qt asks of it, 700. Whatever is in it stays:
# another ctest run in the same build may be using it.
if(NOT DIR)
  message(FATAL_ERROR "TestRuntime.cmake: -DDIR=FOLDER is missing")
endif()
file(MAKE_DIRECTORY "${DIR}")
file(CHMOD "${DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
message(STATUS "${DIR}: ready, mode 700")
