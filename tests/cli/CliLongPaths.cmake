include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)
require_samples(jww)
if(SKIP)
  return()
endif()

# A project folder nested beyond 260 characters, as office shares of nested folders grow.
set(deep "${WORK}/案件")
foreach(i RANGE 1 7)
  string(APPEND deep "/project-folder-${i}-of-a-share-nested-deeply")
endforeach()
string(LENGTH "${deep}/in/Test1.jww" length)
if(length LESS 300)
  message(FATAL_ERROR "the folder is only ${length} characters long")
endif()
file(MAKE_DIRECTORY "${deep}/in" "${deep}/out")
file(COPY "${SAMPLES}/jww/Test1.jww" DESTINATION "${deep}/in")

run(0 l list "${deep}/in")
expect_match("${l_OUT}" "Test1.jww" "the deep folder listed")
run(0 i info "${deep}/in/Test1.jww")

run(0 r convert --mode 1 --colors "#102030,0,0,0,0,0,0,16777215" -o "${deep}/out" "${deep}/in/Test1.jww")
expect_match("${r_OUT}" "^converted [^\n]*/in/Test1.jww -> [^\n]*/out/Test1.jww\n$" "converted")
# Messages show the path as the user knows it, without the extended form.
expect_no_match("${r_OUT}" "//[?]/" "no extended form in the message")
run(0 i info "${deep}/out/Test1.jww")
expect_match("${i_OUT}" "\n  1 +#[0-9A-F]+ \\([0-9]+\\) +[0-9]+ +#102030" "pen 1 converted")
# Again: the first output becomes the backup beside it.
run(0 r convert --mode 0 -o "${deep}/out" "${deep}/in/Test1.jww")
expect_match("${r_OUT}" "previous output kept as [^\n]*/out/Test1.BAK" "backup named")
if(NOT EXISTS "${deep}/out/Test1.BAK")
  message(FATAL_ERROR "no backup in the deep folder")
endif()

run(0 r resave "${deep}/in/Test1.jww" "${deep}/out/resaved.jww")
run(1 r resave "${deep}/in/Test1.jww" "${deep}/in/Test1.jww")
expect_match("${r_ERR}" "元の図面そのもの" "the same file found at any length")
