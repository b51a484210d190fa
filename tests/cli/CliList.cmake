include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww jws jwk)
if(SKIP)
  return()
endif()

set(header "ファイル名\t種類\t図面メモ\t更新日時\tサイズ\tVer.\n")
set(when "[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")

run(0 r list "${SAMPLES}/jww")
expect_match("${r_OUT}" "^${header}" "header line")
expect_match("${r_OUT}" "\nTest1.jww\t.jww\t日影図ＴＥＳＴ用データ（陸屋根）\t${when}\t[0-9]+\t600\n" "a version 600 drawing")
expect_match("${r_OUT}" "\nnon_block.jww\t.jww\t\t${when}\t[0-9]+\t700\n" "a version 700 drawing")

run(0 r list --kind 3 "${SAMPLES}/jws")
string(REGEX MATCHALL "\n[^\n]+" rows "${r_OUT}")
list(LENGTH rows count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected three figures, got:\n${r_OUT}")
endif()
expect_match("${r_OUT}" "\nIL40.jws\t.jws\t\t${when}\t[0-9]+\t351\n" "a version 351 figure")

run(0 r list --kind 1 "${SAMPLES}/jwk")
expect_match("${r_OUT}" "\nB-KIT.JWK\t.jwk\t押入建具準備\t${when}\t1076\tDOS\n" "a DOS figure")

run(0 r list --kind 2 "${SAMPLES}/jwk")
if(NOT r_OUT STREQUAL "${header}")
  message(FATAL_ERROR "--kind 2 listed figures:\n${r_OUT}")
endif()
