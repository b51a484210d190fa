include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww)
if(SKIP)
  return()
endif()

# Drawings with Japanese names in a folder with a Japanese name: the Windows build gets them from
# its UTF-16 command line. Both builds run this script, and each must give these bytes exactly.
set(folder "${WORK}/図面フォルダ")
set(out "${WORK}/出力先")
file(MAKE_DIRECTORY "${folder}" "${out}")
file(COPY "${SAMPLES}/jww/サンプル.jww" "${SAMPLES}/jww/敷地図.jww" "${SAMPLES}/jww/Test1.jww" DESTINATION "${folder}")
set(expected_sha256
  "サンプル.jww=e60574a28f6ef707ca463ba415f03595cb228d13ff8f47a05f614a0a92214659"
  "敷地図.jww=4bdb4e12c37e9c935c0c732b0256179da5923b061baae8954ddfa4e5ba085d26"
  "Test1.jww=ec48246871b347d848cdeed2b916574e8e10cfcae9165bf32785865badee39e6")

run(0 r convert --mode 1 --colors "#102030,0,0,0,0,0,0,16777215" -o "${out}"
    "${folder}/サンプル.jww" "${folder}/敷地図.jww" "${folder}/Test1.jww")
expect_match("${r_OUT}" "^converted [^\n]*/図面フォルダ/サンプル.jww -> [^\n]*/出力先/サンプル.jww\nconverted [^\n]*/図面フォルダ/敷地図.jww -> [^\n]*/出力先/敷地図.jww\nconverted [^\n]*/Test1.jww -> [^\n]*/Test1.jww\n$" "three converted")
foreach(entry IN LISTS expected_sha256)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 sha)
  file(SHA256 "${out}/${name}" got)
  if(NOT got STREQUAL sha)
    message(FATAL_ERROR "${name}: SHA-256 ${got}, expected ${sha} (the bytes of the other platform's output)")
  endif()
endforeach()

run(0 l list "${folder}")
expect_match("${l_OUT}" "^ファイル名\t種類\t図面メモ\t更新日時\tサイズ\tVer.\n" "header line")
expect_match("${l_OUT}" "\nサンプル.jww\t.jww\t事務所基準階平面図\t[0-9/]+ [0-9:]+\t51336\t600\n" "サンプル.jww listed")
expect_match("${l_OUT}" "\n敷地図.jww\t.jww\t敷地図\t[0-9/]+ [0-9:]+\t14939\t600\n" "敷地図.jww listed")
expect_match("${l_OUT}" "\nTest1.jww\t.jww\t日影図ＴＥＳＴ用データ（陸屋根）\t[0-9/]+ [0-9:]+\t99610\t600\n" "Test1.jww listed")

run(0 i info "${out}/敷地図.jww")
expect_match("${i_OUT}" "^File: [^\n]*/出力先/敷地図.jww\nVersion: 600\nMemo: 敷地図\n" "the Japanese memo")
