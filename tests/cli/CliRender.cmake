include(${CMAKE_CURRENT_LIST_DIR}/CliCommon.cmake)

# Usage errors and unreadable drawings write nothing.
file(WRITE "${WORK}/src/fake.jww" "JwwData. but nothing more")
run(2 r render "${WORK}/src/fake.jww")
run(2 r render --mode 3 "${WORK}/src/fake.jww" -o "${WORK}/out/fake.svg")
run(2 r render --colors 1,2 "${WORK}/src/fake.jww" -o "${WORK}/out/fake.svg")
run(1 r render "${WORK}/src/fake.jww" -o "${WORK}/out/fake.svg")
run(1 r render "${WORK}/src/gone.jww" -o "${WORK}/out/gone.svg")
if(EXISTS "${WORK}/out/fake.svg" OR EXISTS "${WORK}/out/gone.svg")
  message(FATAL_ERROR "a failed render wrote a file")
endif()

# A generated drawing: an SVG of its 100 m sheet, with its lines.
gen(gen.jww --entities 300 --blocks 3)
run(0 r render "${WORK}/gen.jww" -o "${WORK}/out/gen.svg")
file(READ "${WORK}/out/gen.svg" svg)
expect_match("${svg}" "^<\\?xml[^\n]*\n<svg [^>]*width=\"100000mm\" height=\"70711mm\"" "the sheet")
expect_match("${svg}" "<line " "lines")
expect_match("${svg}" "</svg>\n$" "a complete document")

require_samples(jww)
if(SKIP)
  return()
endif()

# Pen 2 of this drawing prints black today; after a conversion to chosen colours it prints in
# pen 2's chosen colour, and after a monochrome one black again.
set(drawing "${SAMPLES}/jww/2-circles-blocks.jww")
run(0 r render "${drawing}" -o "${WORK}/out/now.svg")
file(READ "${WORK}/out/now.svg" now)
expect_match("${now}" "<ellipse [^>]*stroke=\"#000000\"" "black today")
run(0 r render --mode 1 --colors "#000001,#FF8000,0,0,0,0,0,0" "${drawing}" -o "${WORK}/out/after.svg")
file(READ "${WORK}/out/after.svg" after)
expect_match("${after}" "<ellipse [^>]*stroke=\"#ff8000\"" "pen 2 in its chosen colour")
expect_no_match("${after}" "stroke=\"#000000\"" "nothing left black")
run(0 r render --mode 0 "${drawing}" -o "${WORK}/out/mono.svg")
file(READ "${WORK}/out/mono.svg" mono)
expect_no_match("${mono}" "stroke=\"#[^0]" "monochrome")

# Test1 prints with colour printing off: black whatever the conversion, on its A2 sheet, with its texts.
run(0 r render --mode 1 --colors "#FF0000,#FF0000,#FF0000,#FF0000,#FF0000,#FF0000,#FF0000,#FF0000"
    "${SAMPLES}/jww/Test1.jww" -o "${WORK}/out/Test1.svg")
file(READ "${WORK}/out/Test1.svg" test1)
expect_match("${test1}" "width=\"594mm\" height=\"420mm\"" "A2")
expect_match("${test1}" ">デ</tspan><tspan x=\"[-0-9.]+\">ー</tspan><tspan x=\"[-0-9.]+\">タ</tspan></text>" "a text")
expect_no_match("${test1}" "#ff0000" "colour printing off")
