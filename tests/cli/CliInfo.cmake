include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww)
if(SKIP)
  return()
endif()

set(jww "${SAMPLES}/jww")
run(0 r info "${jww}/Test1.jww" "${jww}/2blocks.jww")
expect_match("${r_OUT}" "File: [^\n]*Test1.jww\nVersion: 600\nMemo: 日影図　ＴＥＳＴ用データ\n      （陸屋根）\nnColorPrint: 0\n" "header of a version 600 drawing")
expect_match("${r_OUT}" "UTF-16 strings \\(MojiEncode\\): no" "byte-form strings")
expect_match("${r_OUT}" "\n  0   #[0-9A-F]+ \\([0-9]+\\) +[0-9]+ +#FFFFFF \\(16777215\\)" "the background prints white")
expect_match("${r_OUT}" "lines: +1642\n" "entity counts")
expect_match("${r_OUT}" "Version: 700\n[^F]*UTF-16 strings \\(MojiEncode\\): yes" "a drawing with UTF-16 strings")
expect_match("${r_OUT}" "Block definitions: 2 \\(2 used by the drawing\\)" "block definitions")

# A file that is no drawing, a missing one and a cut one: each one line on standard error, the others still shown.
file(WRITE "${WORK}/text.jww" "hello")
run(1 r info "${WORK}/text.jww" "${WORK}/missing.jww" "${jww}/敷地図.jww")
expect_match("${r_ERR}" "^tintora-cli: [^\n]*text.jww: JWW図面ファイルではありません\ntintora-cli: [^\n]*missing.jww: ファイルが見つかりません\n$" "one line each")
expect_match("${r_OUT}" "^File: [^\n]*敷地図.jww\n" "nothing of the files that failed")
expect_match("${r_OUT}" "Memo: 敷地図\n" "the readable drawing is still shown")

run(2 r info)

# The whole document as JSON, with every entity.
run(0 r info --json "${jww}/Test1.jww")
string(JSON version GET "${r_OUT}" header jwVer)
string(JSON entities LENGTH "${r_OUT}" entities)
string(JSON firstKind GET "${r_OUT}" entities 0 kind)
if(NOT version EQUAL 600 OR NOT entities EQUAL 1686)
  message(FATAL_ERROR "JSON dump: version ${version}, ${entities} entities")
endif()
expect_match("${firstKind}" "^CData" "entities carry their class")
