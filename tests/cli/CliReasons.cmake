include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww jws jwk)
if(SKIP)
  return()
endif()

# Every command that reads a drawing gives the same reason for the same cause, in the words of
# the batch's result list; the file names end in .jww so that convert looks into each.
find_program(TRUNCATE truncate REQUIRED)
file(MAKE_DIRECTORY "${WORK}/folder.jww")
file(COPY_FILE "${SAMPLES}/jws/IL40.jws" "${WORK}/src/figure.jww")
file(COPY_FILE "${SAMPLES}/jwk/B-KIT.JWK" "${WORK}/src/kit.jww")
file(WRITE "${WORK}/src/text.jww" "hello\n")
file(COPY_FILE "${SAMPLES}/jww/Test1.jww" "${WORK}/src/cut.jww")
execute_process(COMMAND ${TRUNCATE} -s 5000 "${WORK}/src/cut.jww" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "truncate: exit ${rc}")
endif()
set(cases
  "${WORK}/src/missing.jww=ファイルが見つかりません"
  "${WORK}/folder.jww=ファイルではなくフォルダです"
  "${WORK}/src/figure.jww=JWS図形ファイルです（JWW図面ファイルではありません）"
  "${WORK}/src/kit.jww=JWK図形ファイルです（JWW図面ファイルではありません）"
  "${WORK}/src/text.jww=JWW図面ファイルではありません"
  "${WORK}/src/cut.jww=図面を読み込めません（先頭から[0-9]+バイト目で失敗）")
foreach(entry IN LISTS cases)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 reason)
  run(1 i info "${file}")
  expect_match("${i_ERR}" "^tintora-cli: ${file}: ${reason}\n$" "info")
  if(NOT i_OUT STREQUAL "")
    message(FATAL_ERROR "info ${file} printed a report before its reason:\n${i_OUT}")
  endif()
  set(said "${i_ERR}")
  run(1 r render --own-colours "${file}" -o "${WORK}/out/x.svg")
  if(NOT r_ERR STREQUAL said)
    message(FATAL_ERROR "render said\n${r_ERR}where info said\n${said}")
  endif()
  run(1 s resave "${file}" "${WORK}/out/x.jww")
  if(NOT s_ERR STREQUAL said)
    message(FATAL_ERROR "resave said\n${s_ERR}where info said\n${said}")
  endif()
  run(1 c convert -o "${WORK}/out" "${file}")
  string(LENGTH "tintora-cli: ${file}: " prefix)
  string(SUBSTRING "${said}" ${prefix} -1 saidReason)
  get_filename_component(name "${file}" NAME)
  expect_match("${c_OUT}" "^(skipped|failed) [^\n]*/${name}: ${saidReason}$" "convert")
  # The PDF batch gives the same word and the same reason as the conversion.
  string(REGEX MATCH "^[a-z]+" word "${c_OUT}")
  run(1 p pdf --own-colours -o "${WORK}/out" "${file}")
  expect_match("${p_OUT}" "^${word} [^\n]*/${name}: ${saidReason}$" "pdf")
endforeach()
file(GLOB written "${WORK}/out/*")
if(written)
  message(FATAL_ERROR "failures wrote ${written}")
endif()

# A figure under its own name: the same reason from the commands that look into it.
run(1 i info "${SAMPLES}/jws/IL40.jws")
expect_match("${i_ERR}" "IL40.jws: JWS図形ファイルです（JWW図面ファイルではありません）\n$" "a JWS")

# Folders named where a folder belongs, and outputs that cannot be written.
run(2 l list "${WORK}/none")
expect_match("${l_ERR}" "/none: フォルダが見つかりません" "a missing folder")
run(2 l list "${WORK}/src/text.jww")
expect_match("${l_ERR}" "text.jww: フォルダではなくファイルです" "a file for a folder")
run(1 s resave "${SAMPLES}/jww/Test1.jww" "${WORK}/no/such/folder/x.jww")
expect_match("${s_ERR}" "^tintora-cli: [^\n]*/x.jww: 保存先に書き込めません（フォルダが見つかりません）\n$" "resave to a missing folder")
run(2 r render "${SAMPLES}/jww/Test1.jww" -o "${WORK}/no/such/folder/x.svg")
expect_match("${r_ERR}" "^tintora-cli: [^\n]*/x.svg: 保存先フォルダが存在しません。\n$" "render to a missing folder")
