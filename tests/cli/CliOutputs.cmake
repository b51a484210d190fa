include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww jws)
if(SKIP)
  return()
endif()

# An output that is a drawing is refused before anything is read or written: the input itself by
# another name or a link, any Jw_cad file whatever its name, a name with another extension.
file(COPY "${SAMPLES}/jww/Test1.jww" "${SAMPLES}/jww/Test2.jww" DESTINATION "${WORK}/src")
file(COPY_FILE "${SAMPLES}/jws/IL40.jws" "${WORK}/out/figure.pdf")
file(COPY_FILE "${SAMPLES}/jws/IL40.jws" "${WORK}/out/figure.svg")
file(CREATE_LINK "${WORK}/src/Test1.jww" "${WORK}/src/linked.pdf")
file(SHA256 "${WORK}/src/Test1.jww" before1)
file(SHA256 "${WORK}/src/Test2.jww" before2)
file(SHA256 "${WORK}/out/figure.pdf" beforeFigure)
set(input "出力先が入力の図面そのものです")
set(drawing "出力先が既存のJWW図面ファイルです")
set(figure "出力先が既存のJWS図形ファイルです")
set(cases
  "pdf|--merge|src/Test1.jww|${input}"
  "pdf|--merge|src/../src/Test1.jww|${input}"
  "pdf|--merge|src/linked.pdf|${input}"
  "pdf|--merge|src/Test2.jww|${input}"
  "pdf|--merge|out/figure.pdf|${figure}"
  "pdf|--merge|out/pages.png|出力先の拡張子は.pdfにして下さい"
  "render|-o|src/Test2.jww|${drawing}"
  "render|-o|src/Test1.jww|${input}"
  "render|-o|out/figure.svg|${figure}"
  "render|-o|out/sheet.png|出力先の拡張子は.svgにして下さい")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 command)
  list(GET parts 1 option)
  list(GET parts 2 output)
  list(GET parts 3 reason)
  if(command STREQUAL "pdf")
    run(2 r pdf --own-colours ${option} "${WORK}/${output}" "${WORK}/src/Test1.jww" "${WORK}/src/Test2.jww")
  else()
    run(2 r render --own-colours ${option} "${WORK}/${output}" "${WORK}/src/Test1.jww")
  endif()
  expect_match("${r_ERR}" "^tintora-cli: [^\n]*${output}: ${reason}[^\n]*\n$" "${command} ${option} ${output}")
  if(NOT r_OUT STREQUAL "")
    message(FATAL_ERROR "${command} ${option} ${output} wrote:\n${r_OUT}")
  endif()
endforeach()
file(SHA256 "${WORK}/src/Test1.jww" after1)
file(SHA256 "${WORK}/src/Test2.jww" after2)
file(SHA256 "${WORK}/out/figure.pdf" afterFigure)
if(NOT before1 STREQUAL after1 OR NOT before2 STREQUAL after2 OR NOT beforeFigure STREQUAL afterFigure)
  message(FATAL_ERROR "a refused output changed a drawing")
endif()
if(EXISTS "${WORK}/out/pages.png" OR EXISTS "${WORK}/out/sheet.png")
  message(FATAL_ERROR "an output with the wrong extension was written")
endif()

# A PDF or an SVG already there is replaced.
file(WRITE "${WORK}/out/old.pdf" "an older PDF")
run(0 r pdf --own-colours --merge "${WORK}/out/old.pdf" "${WORK}/src/Test1.jww")
file(READ "${WORK}/out/old.pdf" head LIMIT 5 HEX)
if(NOT head STREQUAL "255044462d")
  message(FATAL_ERROR "the older PDF was not replaced: ${head}")
endif()

# Every usage error is one line of Japanese, and exits 2.
set(usage
  "-|コマンドを指定して下さい"
  "convert -o ${WORK}/out ${WORK}/src/Test1.jww --bogus|余分な引数です：--bogus"
  "convert --mode 5 -o ${WORK}/out ${WORK}/src/Test1.jww|--mode の値 5 が 0〜2 の範囲にありません"
  "convert --mode 0 --colors 0,0,0,0,0,0,0,0 -o ${WORK}/out ${WORK}/src/Test1.jww|--colors は --mode 1 の色です"
  "pdf --mode 2 --colors 0,0,0,0,0,0,0,0 -o ${WORK}/out ${WORK}/src/Test1.jww|--colors は --mode 1 の色です"
  "pdf --own-colours --mode 1 -o ${WORK}/out ${WORK}/src/Test1.jww|同時に指定できません"
  "convert -o ${WORK}/src/Test1.jww ${WORK}/src/Test2.jww|保存先がフォルダではありません。"
  "pdf -o ${WORK}/src/Test1.jww ${WORK}/src/Test2.jww|保存先がフォルダではありません。"
  "pdf ${WORK}/src/Test1.jww|-o か --merge を指定して下さい"
  "list --kind|--kind に値を指定して下さい")
foreach(entry IN LISTS usage)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 line)
  list(GET parts 1 said)
  separate_arguments(args UNIX_COMMAND "${line}")
  if(line STREQUAL "-")
    set(args "")
  endif()
  run(2 r ${args})
  expect_match("${r_ERR}" "^(tintora-cli: [^\n]*設定ファイルがない[^\n]*\n)?tintora-cli: [^\n]*${said}[^\n]*\n$" "usage: ${line}")
  expect_no_match("${r_ERR}" "[A-Za-z]+ [a-z]+ [a-z]+ (was|is|not|required)" "English in: ${line}")
endforeach()

# An empty value is no value (the harness above cannot pass an empty argument).
execute_process(COMMAND ${CLI} convert --version "" -o "${WORK}/out" "${WORK}/src/Test1.jww"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 2 OR NOT err MATCHES "--version: 空の値は指定できません")
  message(FATAL_ERROR "--version '': exit ${rc}\n${err}")
endif()

# The help speaks Japanese too.
run(0 h --help)
expect_match("${h_OUT}" "使い方" "--help")
expect_match("${h_OUT}" "コマンド" "--help")
expect_no_match("${h_OUT}" "Usage|OPTIONS|Subcommands" "--help")
run(0 h pdf --help)
expect_match("${h_OUT}" "--own-colours" "pdf --help")
expect_no_match("${h_OUT}" "Usage|Options:|Print this help" "pdf --help")
