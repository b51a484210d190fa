include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)


# The same arguments give the same bytes; other arguments other bytes.
gen(a1.jww --entities 2000 --text-percent 30 --blocks 4 --image-mb 1)
gen(a2.jww --entities 2000 --text-percent 30 --blocks 4 --image-mb 1)
gen(b.jww --entities 2001 --text-percent 30 --blocks 4 --image-mb 1)
file(SHA256 "${WORK}/a1.jww" a1)
file(SHA256 "${WORK}/a2.jww" a2)
file(SHA256 "${WORK}/b.jww" b)
if(NOT a1 STREQUAL a2 OR a1 STREQUAL b)
  message(FATAL_ERROR "not deterministic: ${a1} ${a2} ${b}")
endif()

# What was asked is what the reader finds: entity count, share of texts, nested blocks used,
# images of the size asked (their reference is one more entity), and the version.
run(0 i info "${WORK}/a1.jww")
expect_match("${i_OUT}" "Version: 700\n" "version 700 by default")
expect_match("${i_OUT}" "Entities: 2001\n" "2000 entities and the image's reference")
string(REGEX MATCH "texts: +([0-9]+)" texts "${i_OUT}")
if(CMAKE_MATCH_1 LESS 500 OR CMAKE_MATCH_1 GREATER 700)
  message(FATAL_ERROR "about 600 texts expected:\n${i_OUT}")
endif()
expect_match("${i_OUT}" "Block definitions: 4 \\(4 used by the drawing\\)" "nested blocks, all used")
expect_match("${i_OUT}" "Embedded images: 1\n[^\n]*\\(1048576 bytes\\)" "one image of 1 MB")

gen(v.jww --entities 500 --text-percent 100 --version 420)
run(0 i info "${WORK}/v.jww")
expect_match("${i_OUT}" "Version: 420\n" "version asked")
expect_match("${i_OUT}" "Entities: 500\n  lines: +0\n  arcs: +0\n  points: +0\n  texts: +500\n" "texts only")
# A drawing written by the generator reads back whole and writes again at its size.
run(0 r resave "${WORK}/v.jww" "${WORK}/v2.jww")
file(SIZE "${WORK}/v.jww" s1)
file(SIZE "${WORK}/v2.jww" s2)
if(NOT s1 EQUAL s2)
  message(FATAL_ERROR "resaved generated drawing changed size: ${s1} -> ${s2}")
endif()
