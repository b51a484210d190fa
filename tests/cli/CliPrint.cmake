include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
# `tintora-cli print` on the test run's own CUPS queue (tests/print), whose printer writes each job
# as a PDF into TINTORA_PRINT_OUT: the pages of that PDF against the `render` preview.

set(out "$ENV{TINTORA_PRINT_OUT}")
if(out STREQUAL "")
  message("SKIPPED: no print queue (cupsd and cups-pdf, run as root; scripts/setup.sh installs them)")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/PrintedPage.cmake)
if(PRINTED_PAGE_MISSING)
  message("SKIPPED: ${PRINTED_PAGE_MISSING} missing (scripts/setup.sh installs it)")
  return()
endif()
require_samples(jww)
if(SKIP)
  return()
endif()

# The PDF the queue writes for the job, once cups-pdf has finished it.
function(printed_pdf var)
  foreach(i RANGE 240)
    file(GLOB pdfs "${out}/*.pdf")
    if(pdfs)
      list(GET pdfs 0 pdf)
      execute_process(COMMAND ${tool_pdfinfo} "${pdf}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(${var} "${pdf}" PARENT_SCOPE)
        return()
      endif()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.25)
  endforeach()
  message(FATAL_ERROR "the queue wrote no PDF into ${out}")
endfunction()

file(GLOB leftovers "${out}/*")
if(leftovers)
  file(REMOVE ${leftovers})
endif()

# A printer that is not there: named in the error, nothing printed.
set(drawings "${SAMPLES}/jww/Test1.jww" "${SAMPLES}/jww/Test2.jww")
run(2 u print --printer no-such-printer --mode 0 ${drawings})
expect_match("${u_ERR}" "プリンタ「no-such-printer」が見つかりません" "the unknown printer")
run(2 u print --own-colours --mode 0 ${drawings})

# Two drawings in monochrome: one job of two pages, each the sheet's size, no coloured pixel, and
# the dark pixels where the preview has them.
run(0 p print --mode 0 ${drawings})
expect_match("${p_OUT}" "^printed [^\n]*Test1.jww\nprinted [^\n]*Test2.jww\n$" "a line each, in order")
printed_pdf(pdf)
tool(i ${tool_pdfinfo} -f 1 -l 2 "${pdf}")
expect_match("${i_OUT}" "Pages: +2\n" "a page per drawing")
set(page 0)
foreach(drawing ${drawings})
  math(EXPR page "${page} + 1")
  run(0 r render --mode 0 "${drawing}" -o "${WORK}/preview${page}.svg")
  get_filename_component(stem "${drawing}" NAME_WE)
  run(0 d pdf --mode 0 -o "${WORK}/out" "${drawing}")
  printed_page_check("${pdf}" ${page} "${WORK}/preview${page}.svg" "${WORK}/out/${stem}.pdf" MONOCHROME SHEET_SIZE)
endforeach()

# A job has one paper, the first sheet's: a larger sheet after it is shrunk onto that paper, and
# its line says so.
file(GLOB leftovers "${out}/*")
file(REMOVE ${leftovers})
run(0 f print --mode 0 "${SAMPLES}/jww/サンプル.jww" "${SAMPLES}/jww/Test1.jww")
expect_match("${f_OUT}" "^printed [^\n]*サンプル.jww\nprinted [^\n]*Test1.jww: 用紙（A3）に合わせて縮小しました\n$"
  "the fitted sheet named")
printed_pdf(pdf)
tool(i ${tool_pdfinfo} -f 1 -l 2 "${pdf}")
expect_match("${i_OUT}" "Pages: +2\n" "a page per drawing")
expect_match("${i_OUT}" "Page +1 size: +(841|842)[.0-9]* x (1190|1191)[.0-9]* pts.*Page +2 size: +(841|842)[.0-9]* x (1190|1191)[.0-9]* pts"
  "both on A3")
