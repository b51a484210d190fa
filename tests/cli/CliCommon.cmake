# run(<expected exit status> <prefix> args...): runs tintora-cli, fails unless it exits with the
# expected status, and leaves its output in <prefix>_OUT and <prefix>_ERR.
function(run expected prefix)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expected}")
    message(FATAL_ERROR "tintora-cli ${ARGN}: exit ${rc}, expected ${expected}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(WINDOWS)
    # The checks are written with "/"; Windows names the folders it prints with "\".
    string(REPLACE "\\" "/" out "${out}")
    string(REPLACE "\\" "/" err "${err}")
  endif()
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

# expect_match(<text> <regex> <what>)
function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: expected to match \"${regex}\", got:\n${text}")
  endif()
endfunction()

function(expect_no_match text regex what)
  if("${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: expected not to match \"${regex}\", got:\n${text}")
  endif()
endfunction()

# gen(<file> args...): runs tintora-gen-drawing into WORK.
function(gen file)
  execute_process(COMMAND ${GEN} ${ARGN} "${WORK}/${file}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tintora-gen-drawing ${ARGN}: exit ${rc}\n${err}")
  endif()
endfunction()

function(require_samples)
  foreach(sub ${ARGN})
    if(NOT IS_DIRECTORY "${SAMPLES}/${sub}")
      message("SKIPPED: no sample folder ${SAMPLES}/${sub}")
      set(SKIP TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src" "${WORK}/out")
