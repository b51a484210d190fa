include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ToolRun.cmake)

if(NOT QPDF OR NOT PDFINFO)
  message("SKIPPED: qpdf or pdfinfo missing (scripts/setup.sh installs them)")
  return()
endif()

# Usage errors: an output is needed, one kind of it, and a folder that is there; nothing is written.
file(WRITE "${WORK}/src/fake.jww" "JwwData. but nothing more")
run(2 u pdf "${WORK}/src/fake.jww")
run(2 u pdf -o "${WORK}/out" --merge "${WORK}/out/all.pdf" "${WORK}/src/fake.jww")
run(2 u pdf --mode 3 -o "${WORK}/out" "${WORK}/src/fake.jww")
run(2 u pdf -o "${WORK}/nowhere" "${WORK}/src/fake.jww")
expect_match("${u_ERR}" "nowhere: 保存先フォルダが存在しません。" "the refused output folder")
run(2 u pdf --merge "${WORK}/nowhere/all.pdf" "${WORK}/src/fake.jww")
expect_match("${u_ERR}" "all.pdf: 保存先フォルダが存在しません。" "the refused folder of the merged file")
file(GLOB written "${WORK}/out/*")
if(written)
  message(FATAL_ERROR "a refused command wrote ${written}")
endif()

# A merged document whose name cannot be taken says why, and reads no drawing for nothing.
file(MAKE_DIRECTORY "${WORK}/out/taken.pdf")
run(1 t pdf --merge "${WORK}/out/taken.pdf" "${WORK}/src/fake.jww")
expect_match("${t_ERR}" "taken.pdf: 保存先に書き込めません（同じ名前のフォルダがあります）" "the merged file's name taken by a folder")
file(REMOVE_RECURSE "${WORK}/out/taken.pdf")

# An unreadable drawing fails on its own line with the reason convert gives; the next is written,
# on its 100 m sheet, with its notes in the same words as the window's result list.
gen(gen.jww --entities 300 --blocks 3)
run(1 f pdf -o "${WORK}/out" "${WORK}/src/fake.jww" "${WORK}/gen.jww")
expect_match("${f_OUT}" "^skipped [^\n]*fake.jww: JWW図面ファイルではありません\nwritten [^\n]*gen.jww -> [^\n]*out/gen.pdf(: フォントを置き換えました（ＭＳ ゴシック → [^\n]+）)?\n$" "a line each, in order")
if(EXISTS "${WORK}/out/fake.pdf")
  message(FATAL_ERROR "a failed drawing wrote a PDF")
endif()
tool(q ${QPDF} --check "${WORK}/out/gen.pdf")
tool(i ${PDFINFO} "${WORK}/out/gen.pdf")
expect_match("${i_OUT}" "Pages: +1\n" "one page")
file(READ "${WORK}/out/gen.pdf" head LIMIT 9)
expect_match("${head}" "^%PDF-1.7\n" "a PDF 1.7 file")

# Two drawings of one name would write one PDF: the second is refused, the first written.
file(COPY "${WORK}/gen.jww" DESTINATION "${WORK}/src")
run(1 d pdf -o "${WORK}/out" "${WORK}/gen.jww" "${WORK}/src/gen.jww")
expect_match("${d_OUT}" "\nskipped [^\n]*src/gen.jww: [^\n]*gen.jwwと同じ名前のPDF（[^\n]*gen.pdf）になるため、書き出しません\n$" "the second of one name")

require_samples(jww jws)
if(SKIP)
  return()
endif()

# A figure file is named for what it is, in the words of every other command.
run(1 j pdf -o "${WORK}/out" "${SAMPLES}/jws/IL40.jws")
expect_match("${j_OUT}" "^skipped [^\n]*IL40.jws: この拡張子（.jws）のPDF出力には対応していません（JWS図形ファイル）\n$" "a JWS")

# One document of three drawings, in the order given, a bookmark each named after its file.
set(drawings "${SAMPLES}/jww/Test1.jww" "${SAMPLES}/jww/2blocks.jww" "${SAMPLES}/jww/サンプル.jww")
run(0 m pdf --merge "${WORK}/out/all.pdf" --mode 0 ${drawings})
expect_match("${m_OUT}" "^page 1 [^\n]*Test1.jww[^\n]*\npage 2 [^\n]*2blocks.jww[^\n]*\npage 3 [^\n]*サンプル.jww[^\n]*\nwritten [^\n]*all.pdf\n$" "a page each")
tool(q ${QPDF} --check "${WORK}/out/all.pdf")
tool(i ${PDFINFO} "${WORK}/out/all.pdf")
expect_match("${i_OUT}" "Pages: +3\n" "three pages")
tool(o ${QPDF} --json --json-key=outlines "${WORK}/out/all.pdf")
expect_match("${o_OUT}" "\"title\": \"Test1\".*\"title\": \"2blocks\".*\"title\": \"サンプル\"" "bookmarks in order")

# A merge with a drawing that fails: the others make the document, and the exit status says one failed.
run(1 m pdf --merge "${WORK}/out/some.pdf" "${WORK}/src/fake.jww" "${SAMPLES}/jww/Test2.jww")
tool(i ${PDFINFO} "${WORK}/out/some.pdf")
expect_match("${i_OUT}" "Pages: +1\n" "the page that could be made")
run(1 m pdf --merge "${WORK}/out/none.pdf" "${WORK}/src/fake.jww")
if(EXISTS "${WORK}/out/none.pdf")
  message(FATAL_ERROR "a merge without a page wrote a document")
endif()

# Every sample, two at a time, each beside the others; a second run replaces them.
file(GLOB samples "${SAMPLES}/jww/*.jww")
list(LENGTH samples count)
file(MAKE_DIRECTORY "${WORK}/all")
foreach(pass 1 2)
  run(0 a pdf -o "${WORK}/all" --jobs 2 --colors "#FF0000,#00FF00,#0000FF,0,0,0,0,0" --mode 1 ${samples})
endforeach()
file(GLOB pdfs "${WORK}/all/*.pdf")
list(LENGTH pdfs written)
if(NOT written EQUAL count)
  message(FATAL_ERROR "${written} PDFs for ${count} drawings")
endif()
file(GLOB leftovers "${WORK}/all/*")
list(LENGTH leftovers files)
if(NOT files EQUAL count)
  message(FATAL_ERROR "files besides the PDFs: ${leftovers}")
endif()
