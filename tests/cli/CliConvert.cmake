include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww jws)
if(SKIP)
  return()
endif()

file(COPY "${SAMPLES}/jww/Test1.jww" "${SAMPLES}/jww/敷地図.jww" "${SAMPLES}/jws/IL40.jws" DESTINATION "${WORK}/src")
file(WRITE "${WORK}/src/bad.jww" "JwwData. but nothing more")
set(pen1 "\n  1 +#[0-9A-F]+ \\([0-9]+\\) +[0-9]+ +")

# Colours from the options: pen 1 prints in #102030.
run(0 r convert --mode 1 --colors "#102030,0,0,0,0,0,0,16777215" -o "${WORK}/out"
    "${WORK}/src/Test1.jww" "${WORK}/src/敷地図.jww")
expect_match("${r_OUT}" "^converted [^\n]*/src/Test1.jww -> [^\n]*/out/Test1.jww\nconverted [^\n]*敷地図.jww\n$" "two lines")
run(0 i info "${WORK}/out/Test1.jww")
expect_match("${i_OUT}" "${pen1}#102030" "pen 1 from --colors")
expect_match("${i_OUT}" "\n  8 +#[0-9A-F]+ \\([0-9]+\\) +[0-9]+ +#FFFFFF" "pen 8 from --colors")

# Again: the first result goes to the backup.
file(READ "${WORK}/out/Test1.jww" first HEX)
run(0 r convert --mode 0 -o "${WORK}/out" "${WORK}/src/Test1.jww")
expect_match("${r_OUT}" "previous output kept as [^\n]*/out/Test1.BAK" "backup named")
file(READ "${WORK}/out/Test1.BAK" backup HEX)
if(NOT first STREQUAL backup)
  message(FATAL_ERROR "the backup is not the first result")
endif()
run(0 i info "${WORK}/out/Test1.jww")
expect_match("${i_OUT}" "${pen1}#000000" "monochrome")

# Colours from a settings file: mode 1, pen 1 red (stored 255).
set(lines 64 64 600 520 200 "" "" 0 80 80 80 80 80 80 64 64 1 255 0 0 0 0 0 0 0)
set(settings "")
foreach(line IN LISTS lines)
  string(APPEND settings "${line}\r\n")
endforeach()
file(WRITE "${WORK}/tintora.dat" "${settings}")
run(0 r convert --settings "${WORK}/tintora.dat" -o "${WORK}/out" "${WORK}/src/Test1.jww")
run(0 i info "${WORK}/out/Test1.jww")
expect_match("${i_OUT}" "${pen1}#FF0000" "pen 1 from the settings file")
# An option overrides the file: mode 0 from the command line.
run(0 r convert --settings "${WORK}/tintora.dat" --mode 0 -o "${WORK}/out" "${WORK}/src/Test1.jww")
run(0 i info "${WORK}/out/Test1.jww")
expect_match("${i_OUT}" "${pen1}#000000" "--mode over the settings file")

# A mixed batch: exit 1, converted and skipped lines in order.
run(1 r convert -o "${WORK}/out" "${WORK}/src/IL40.jws" "${WORK}/src/bad.jww" "${WORK}/src/敷地図.jww")
expect_match("${r_OUT}" "^skipped [^\n]*IL40.jws: この拡張子（.jws）の変換には対応していません\nskipped [^\n]*bad.jww: JWW図面ファイルではありません\nconverted [^\n]*敷地図.jww[^\n]*\n$" "mixed batch")
if(EXISTS "${WORK}/out/bad.jww" OR EXISTS "${WORK}/out/IL40.jws")
  message(FATAL_ERROR "a refused file was written")
endif()

# An older version: the program-version spelling, never raising a drawing that is older.
file(MAKE_DIRECTORY "${WORK}/old")
run(0 r convert --mode 0 --version 4.20 -o "${WORK}/old" "${WORK}/src/Test1.jww")
expect_match("${r_OUT}" "^converted [^\n]*Test1.jww\n$" "nothing lost at 420")
run(0 i info "${WORK}/old/Test1.jww")
expect_match("${i_OUT}" "Version: 420\n" "written at 420")
expect_match("${i_OUT}" "${pen1}#000000" "the colours as ever")
run(0 r convert --mode 0 --version 700 -o "${WORK}/old" "${WORK}/src/Test1.jww")
run(0 i info "${WORK}/old/Test1.jww")
expect_match("${i_OUT}" "Version: 600\n" "a 600 drawing keeps its own version under 700")
run(2 r convert --version 7.5 -o "${WORK}/old" "${WORK}/src/Test1.jww")
expect_match("${r_ERR}" "--version 7.5: not a version" "a version that is none")
