# cmake -DPROGRAM=FILE [-DSANITIZED=ON] -P OnlyRuntimeLibraries.cmake: fails
# when FILE needs a shared library other than the C and C++ run-time (and, in
# a sanitized build, the sanitizers' run-time).
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" library "${entry}")
  if(SANITIZED AND library MATCHES "^(libasan|libubsan)\\.so")
    continue()
  endif()
  if(NOT library MATCHES "^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux[^.]*)\\.so")
    message(FATAL_ERROR "${PROGRAM} runs with a capability and must not link ${library}")
  endif()
endforeach()
