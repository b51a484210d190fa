# A page that a print queue wrote as PDF against the drawing's preview, for the print tests of
# the Linux and the Windows program alike. The includer sets WORK (a scratch folder). The host's
# tools are found here; PRINTED_PAGE_MISSING names the first one missing (the caller skips then).

set(PRINTED_PAGE_MISSING "")
foreach(tool pdfinfo pdftoppm rsvg-convert convert)
  find_program(tool_${tool} ${tool})
  if(NOT tool_${tool} AND PRINTED_PAGE_MISSING STREQUAL "")
    set(PRINTED_PAGE_MISSING ${tool})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ToolRun.cmake)

# The share (0 to 1) of the dark pixels of a that are dark in b or next to one there; in one run
# of the image tool, the rasters being large.
function(dark_covered var a b)
  tool(m ${tool_convert} "${a}" -colorspace Gray -threshold 50%
       "(" "${b}" -colorspace Gray -threshold 50% -morphology Erode Square:1 ")"
       "(" -clone 0 -clone 1 -compose Lighten -composite ")" -delete 1
       -format "%[fx:1-mean]," info:)
  string(REGEX MATCH "^([^,]+),([^,]+)," m "${m_OUT}")
  set(dark "${CMAKE_MATCH_1}")
  set(covered "${CMAKE_MATCH_2}")
  if(dark EQUAL 0)
    message(FATAL_ERROR "${a}: no dark pixel at all")
  endif()
  tool(r ${tool_convert} xc: -format "%[fx:${covered}/${dark}]" info:)
  set(${var} "${r_OUT}" PARENT_SCOPE)
endfunction()

# printed_page_check(<pdf> <page> <preview.svg> <own.pdf> [MONOCHROME] [SHEET_SIZE] [PX_PER_MM n]
#                    [MIN_SHARE s]): page <page>
# of the printed <pdf> against the drawing's preview (`render`'s SVG) and its own PDF page
# (`pdf`'s): the preview's shapes are on the printed page, and the printed page's dark pixels are
# where the drawing's PDF page has them, both ways. The page is rasterised to the sheet's aspect,
# so a sheet fitted to paper of its own aspect compares as well as one at its size.
#   MONOCHROME: no coloured pixel on the printed page.
#   SHEET_SIZE: the page is the sheet's size, within 2 mm.
#   PX_PER_MM: the rasters' pixels per sheet millimetre, 2 when not given; a drawing of only the
#     thinnest lines needs more, or its lines fade below the dark threshold.
#   MIN_SHARE: the share of dark pixels that must match each way, 0.9 when not given.
# Sets PAGE_W and PAGE_H (points, as the page is seen, turned back when the printer turned it).
function(printed_page_check pdf page svg own)
  cmake_parse_arguments(check "MONOCHROME;SHEET_SIZE" "PX_PER_MM;MIN_SHARE" "" ${ARGN})
  if(NOT check_PX_PER_MM)
    set(check_PX_PER_MM 2)
  endif()
  if(NOT check_MIN_SHARE)
    set(check_MIN_SHARE 0.9)
  endif()
  file(READ "${svg}" head LIMIT 400)
  if(NOT head MATCHES "width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"")
    message(FATAL_ERROR "no sheet size in the preview ${svg}")
  endif()
  set(sheet_w ${CMAKE_MATCH_1})
  set(sheet_h ${CMAKE_MATCH_2})
  tool(i ${tool_pdfinfo} -f ${page} -l ${page} "${pdf}")
  if(NOT i_OUT MATCHES "Page +${page} size: +([0-9.]+) x ([0-9.]+) pts")
    message(FATAL_ERROR "no size of page ${page}:\n${i_OUT}")
  endif()
  set(page_w ${CMAKE_MATCH_1})
  set(page_h ${CMAKE_MATCH_2})
  # A page the PDF turns for the viewer is seen, and rasterised, the other way round; the
  # rasteriser's scale is still of the page as stored.
  set(rotated FALSE)
  if(i_OUT MATCHES "Page +${page} rot: +(90|270)\n")
    set(rotated TRUE)
    set(swap ${page_w})
    set(page_w ${page_h})
    set(page_h ${swap})
  endif()
  # The printer may turn a landscape sheet onto its paper: the sides are compared, and the page's
  # raster turned back either way.
  set(turned FALSE)
  if((page_w LESS page_h) AND NOT (sheet_w LESS sheet_h))
    set(turned TRUE)
    set(swap ${page_w})
    set(page_w ${page_h})
    set(page_h ${swap})
  endif()
  set(PAGE_W ${page_w} PARENT_SCOPE)
  set(PAGE_H ${page_h} PARENT_SCOPE)
  if(check_SHEET_SIZE)
    foreach(side w h)
      tool(s ${tool_convert} xc: -format "%[fx:abs(${page_${side}} * 25.4 / 72 - ${sheet_${side}}) < 2]" info:)
      if(NOT s_OUT EQUAL 1)
        message(FATAL_ERROR "page ${page} is ${page_w} x ${page_h} pt, the sheet ${sheet_w} x ${sheet_h} mm")
      endif()
    endforeach()
  endif()

  # All at one scale: fewer pixels than the lines' widths need, and the SVG rasteriser's lines fade
  # below the dark threshold.
  tool(x ${tool_convert} xc: -format "%[fx:round(${check_PX_PER_MM}*${sheet_w})]x%[fx:round(${check_PX_PER_MM}*${sheet_h})]" info:)
  string(REPLACE "x" ";" size "${x_OUT}")
  list(GET size 0 px_w)
  list(GET size 1 px_h)
  if(turned STREQUAL rotated)
    tool(t ${tool_pdftoppm} -png -singlefile -f ${page} -l ${page} -scale-to-x ${px_w} -scale-to-y ${px_h} "${pdf}" "${WORK}/printed${page}")
  else()
    tool(t ${tool_pdftoppm} -png -singlefile -f ${page} -l ${page} -scale-to-x ${px_h} -scale-to-y ${px_w} "${pdf}" "${WORK}/printed${page}")
  endif()
  set(printed "${WORK}/printed${page}.png")

  if(check_MONOCHROME)
    # No pixel whose channels differ by more than a little (HCL's chroma is that difference).
    tool(k ${tool_convert} "${printed}" -colorspace HCL -channel G -separate +channel -format "%[fx:maxima > 0.1]" info:)
    if(NOT k_OUT EQUAL 0)
      message(FATAL_ERROR "page ${page} printed in monochrome has coloured pixels")
    endif()
  endif()

  # The preview's shapes, rasterised without its texts (the SVG rasteriser may draw them in other
  # faces than the PDF's), are on the printed page; and the printed page is the drawing's own PDF page,
  # texts and all.
  file(READ "${svg}" text)
  string(REGEX REPLACE "<text[^>]*>(<tspan[^>]*>[^<]*</tspan>)*</text>" "" text "${text}")
  file(WRITE "${WORK}/shapes${page}.svg" "${text}")
  tool(v ${tool_rsvg-convert} -w ${px_w} -h ${px_h} -b white "${WORK}/shapes${page}.svg" -o "${WORK}/shapes${page}.png")
  tool(t ${tool_pdftoppm} -png -singlefile -scale-to-x ${px_w} -scale-to-y ${px_h} "${own}" "${WORK}/own${page}")

  set(best 0)
  set(shares "")
  set(angles 0)
  if(turned)
    set(angles 90 270)
  endif()
  foreach(angle ${angles})
    tool(g ${tool_convert} xc: -format "%[fx:${best} > ${check_MIN_SHARE}]" info:)
    if(g_OUT EQUAL 1)
      break()
    endif()
    set(upright "${printed}")
    if(NOT angle EQUAL 0)
      set(upright "${WORK}/upright${page}.png")
      tool(m ${tool_convert} "${printed}" -rotate ${angle} "${upright}")
    endif()
    dark_covered(shapes "${WORK}/shapes${page}.png" "${upright}")
    dark_covered(to_print "${WORK}/own${page}.png" "${upright}")
    dark_covered(to_own "${upright}" "${WORK}/own${page}.png")
    tool(m ${tool_convert} xc: -format "%[fx:min(${shapes},min(${to_print},${to_own}))]" info:)
    tool(b ${tool_convert} xc: -format "%[fx:max(${best},${m_OUT})]" info:)
    set(best ${b_OUT})
    string(APPEND shares " ${angle}°: preview shapes on the page ${shapes}, drawing's PDF page on the page ${to_print}, page on the PDF page ${to_own};")
  endforeach()
  tool(g ${tool_convert} xc: -format "%[fx:${best} > ${check_MIN_SHARE}]" info:)
  if(NOT g_OUT EQUAL 1)
    message(FATAL_ERROR "page ${page}: only ${best} of the dark pixels of the preview and the printed page match\n${shares}")
  endif()
  message("page ${page}: ${page_w} x ${page_h} pt, dark pixels matching: ${best}")
endfunction()
