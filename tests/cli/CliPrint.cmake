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

# The PDFs the queue writes for count jobs, in the order the jobs were sent (cups-pdf ends each
# name in "-job_<id>.pdf"), once cups-pdf has finished them all.
function(printed_pdfs var count)
  foreach(i RANGE 240)
    file(GLOB pdfs "${out}/*.pdf")
    list(LENGTH pdfs n)
    if(n GREATER count)
      message(FATAL_ERROR "${count} jobs, yet ${n} PDFs: ${pdfs}")
    endif()
    if(n EQUAL count)
      set(whole TRUE)
      foreach(pdf ${pdfs})
        execute_process(COMMAND ${tool_pdfinfo} "${pdf}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(NOT rc EQUAL 0)
          set(whole FALSE)
        endif()
      endforeach()
      if(whole)
        list(SORT pdfs COMPARE NATURAL)
        set(${var} "${pdfs}" PARENT_SCOPE)
        return()
      endif()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.25)
  endforeach()
  message(FATAL_ERROR "the queue did not write ${count} PDFs into ${out}")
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

# A queue that refuses jobs: each drawing's line says so, and nothing is printed.
find_program(tool_cupsreject cupsreject PATHS /usr/sbin /sbin)
find_program(tool_cupsaccept cupsaccept PATHS /usr/sbin /sbin)
if(tool_cupsreject AND tool_cupsaccept)
  tool(r ${tool_cupsreject} tintora-pdf)
  execute_process(COMMAND ${CLI} print --mode 0 ${drawings} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  tool(r ${tool_cupsaccept} tintora-pdf)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "print to a refusing queue: exit ${rc}\n${o}\n${e}")
  endif()
  set(refused "プリンタ「tintora-pdf」がジョブを受け付けていません")
  expect_match("${o}" "^failed [^\n]*Test1.jww: [^\n]*${refused}[^\n]*\nfailed [^\n]*Test2.jww: [^\n]*${refused}[^\n]*\n$"
    "each drawing refused, the queue named")
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  file(GLOB printed "${out}/*")
  if(printed)
    message(FATAL_ERROR "a refusing queue printed ${printed}")
  endif()
endif()

# Two drawings in monochrome: one job of two pages, each the sheet's size, no coloured pixel, and
# the dark pixels where the preview has them.
run(0 p print --mode 0 ${drawings})
expect_match("${p_OUT}" "^printed [^\n]*Test1.jww\nprinted [^\n]*Test2.jww\n$" "a line each, in order")
printed_pdfs(pdf 1)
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

# A CUPS job has one paper: sheets on other paper go out as a job of their own, so an A3 sheet,
# an A2 one and an A3 one again come out as three jobs, each page on its sheet's paper and none
# fitted. The generator's drawing is on a 100 m sheet, larger than any paper cups-pdf offers: it
# is shrunk onto the printer's default paper (A4), centred, and its line says so.
file(GLOB leftovers "${out}/*")
file(REMOVE ${leftovers})
gen(huge.jww --entities 200)
run(0 f print --mode 0 "${SAMPLES}/jww/サンプル.jww" "${SAMPLES}/jww/Test1.jww" "${SAMPLES}/jww/敷地図.jww"
  "${WORK}/huge.jww")
expect_match("${f_OUT}"
  "^printed [^\n]*サンプル.jww\nprinted [^\n]*Test1.jww\nprinted [^\n]*敷地図.jww\nprinted [^\n]*huge.jww: 用紙（A4）に合わせて縮小しました\n$"
  "each on its own paper but the 100 m sheet, fitted")
printed_pdfs(pdfs 4)
set(a3 "(841|842)[.0-9]* x (1190|1191)[.0-9]*|(1190|1191)[.0-9]* x (841|842)[.0-9]*")
set(a2 "(1190|1191)[.0-9]* x (1683|1684)[.0-9]*|(1683|1684)[.0-9]* x (1190|1191)[.0-9]*")
set(a4 "(595|596)[.0-9]* x (841|842)[.0-9]*|(841|842)[.0-9]* x (595|596)[.0-9]*")
set(papers a3 a2 a3 a4)
foreach(job paper IN ZIP_LISTS pdfs papers)
  tool(i ${tool_pdfinfo} -f 1 -l 2 "${job}")
  expect_match("${i_OUT}" "Pages: +1\n" "a page in ${job}")
  expect_match("${i_OUT}" "Page +1 size: +(${${paper}}) pts" "${job} on ${paper}")
endforeach()
