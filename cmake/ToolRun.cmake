# tool(<prefix> <program> args...): a host tool (qpdf, poppler's, ImageMagick's) that must succeed,
# for the test scripts that check PDFs and printed pages; its output in <prefix>_OUT.
function(tool prefix program)
  execute_process(COMMAND ${program} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} ${ARGN}: exit ${rc}\n${o}\n${e}")
  endif()
  set(${prefix}_OUT "${o}" PARENT_SCOPE)
endfunction()
