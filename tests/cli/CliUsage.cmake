include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)

file(WRITE "${WORK}/src/note.txt" "not a drawing")
file(WRITE "${WORK}/src/fake.jww" "not a drawing either")

# Usage errors: 2, and nothing is converted.
run(2 r convert)
run(2 r convert -o "${WORK}/out")
run(2 r convert --mode 3 -o "${WORK}/out" "${WORK}/src/fake.jww")
run(2 r convert --colors 1,2,3 -o "${WORK}/out" "${WORK}/src/fake.jww")
expect_match("${r_ERR}" "eight colours" "too few colours")
run(2 r convert --colors "#12345G,0,0,0,0,0,0,0" -o "${WORK}/out" "${WORK}/src/fake.jww")
expect_match("${r_ERR}" "#12345G: not a colour" "a bad colour")
run(2 r convert --colors "0,0,0,0,0,0,0,16777216" -o "${WORK}/out" "${WORK}/src/fake.jww")
# The colours are one argument: a file after them is a file, not a ninth colour.
run(1 r convert --colors "0,0,0,0,0,0,0,0" "${WORK}/src/fake.jww" -o "${WORK}/out")
expect_match("${r_OUT}" "^skipped [^\n]*/fake.jww: JWW図面ファイルではありません" "the file after --colors")
run(2 r convert --settings "${WORK}/missing.dat" -o "${WORK}/out" "${WORK}/src/fake.jww")
run(2 r convert -o "${WORK}/none" "${WORK}/src/fake.jww")
expect_match("${r_ERR}" "保存先フォルダが存在しません。" "missing output folder")
run(2 r convert -o "${WORK}/src/" "${WORK}/src/fake.jww")
expect_match("${r_ERR}" "保存先フォルダは参照フォルダと同じにしないで下さい。" "output folder is the source folder")
run(2 r list "${WORK}/none")
run(2 r list --kind 6 "${WORK}/src")
file(GLOB written "${WORK}/out/*")
if(written)
  message(FATAL_ERROR "usage errors wrote ${written}")
endif()

# Files that cannot be converted: 1, one line each, and no progress line when stderr is no terminal.
run(1 r convert -o "${WORK}/out" "${WORK}/src/note.txt" "${WORK}/src/fake.jww" "${WORK}/src/gone.jww")
expect_match("${r_OUT}" "^skipped [^\n]*/note.txt: この拡張子（.txt）の変換には対応していません\n" "other kind")
expect_match("${r_OUT}" "\nskipped [^\n]*/fake.jww: JWW図面ファイルではありません\n" "non-drawing")
expect_match("${r_OUT}" "\nfailed [^\n]*/gone.jww: ファイルが見つかりません\n$" "missing file")
expect_no_match("${r_ERR}" "\\[1/" "progress on a non-terminal")

# An empty folder lists only the header line.
file(MAKE_DIRECTORY "${WORK}/empty")
run(0 r list "${WORK}/empty")
if(NOT r_OUT STREQUAL "ファイル名\t種類\t図面メモ\t更新日時\tサイズ\tVer.\n")
  message(FATAL_ERROR "header line: ${r_OUT}")
endif()
