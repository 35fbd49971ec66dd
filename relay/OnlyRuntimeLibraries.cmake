# cmake -DPROGRAM=FILE -P OnlyRuntimeLibraries.cmake: fails when FILE needs a
# shared library other than the C and C++ run-time.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux[^.]*)\\.so")
    message(FATAL_ERROR "${PROGRAM} runs with a capability and must not link ${library}")
  endif()
endforeach()
