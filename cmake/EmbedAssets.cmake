# Turns the editable files in assets/ into C++ source with constant arrays.
# Runs in script mode at build time, so it needs no host-compiled tool and
# works the same when cross-compiling:
#
#   cmake -DASSETS_DIR=<dir> -DOUTPUT=<file.cpp> -DPART=pictures -P EmbedAssets.cmake
#   cmake -DASSETS_DIR=<dir> -DOUTPUT=<file.cpp> -DPART=random -P EmbedAssets.cmake
#   cmake -DSONG=<song.xm> -DOUTPUT=<file.cpp> -DPART=song -P EmbedAssets.cmake
#   cmake -DASSETS_DIR=<dir> -DOUTPUT=<file.cpp> -DPART=fullfont -P EmbedAssets.cmake
#
# PART "pictures" reads font_sheet.bmp, logo.bmp, glyph_table.txt and
# scroll_text.txt (the built-in content's arrays); PART "random" reads
# random_table.txt (the picture engine's own table); PART "song" reads the
# module (a missing module gives an image whose byte count is 0); PART "fullfont" reads
# full_font_sheet.bmp and full_glyph_table.txt (the maker's full font).
cmake_minimum_required(VERSION 3.20)

# Hex digits of exactly `count` bytes at `offset` of `file`; a file that ends sooner is refused.
function(read_hex file offset count out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT ${count} HEX)
  string(LENGTH "${hex}" len)
  math(EXPR want "${count} * 2")
  if(NOT len EQUAL want)
    message(FATAL_ERROR "${file}: ends before byte ${offset} + ${count}")
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Little-endian unsigned value of `count` bytes at `offset` of `file`.
function(read_le file offset count out)
  read_hex("${file}" ${offset} ${count} hex)
  set(swapped "")
  foreach(i RANGE 1 ${count})
    math(EXPR at "(${count} - ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 pair)
    string(APPEND swapped "${pair}")
  endforeach()
  math(EXPR value "0x${swapped}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Hex digits "a1b2..." to lines of "0xa1,0xb2,..." (16 bytes per line).
function(hex_to_initialiser hex out)
  string(REPEAT "[0-9a-f]" 32 line_of_16)
  string(REGEX REPLACE "(${line_of_16})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "\n" "\n    " hex "${hex}")
  set(${out} "    ${hex}" PARENT_SCOPE)
endfunction()

# An uncompressed 8-bit indexed BMP stored bottom row first: pixel bytes and
# the first `colours` entries of its colour table, turned from B,G,R,x into B,G,R.
function(read_indexed_bmp file width height colours pixels_out palette_out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: missing")
  endif()
  file(READ "${file}" magic LIMIT 2 HEX)
  if(NOT magic STREQUAL "424d")
    message(FATAL_ERROR "${file}: not a BMP file")
  endif()
  read_le("${file}" 10 4 data_offset)
  read_le("${file}" 14 4 info_size)
  read_le("${file}" 18 4 w)
  read_le("${file}" 22 4 h)
  read_le("${file}" 28 2 bits)
  read_le("${file}" 30 4 compression)
  read_le("${file}" 46 4 used)
  if(NOT w EQUAL width OR NOT h EQUAL height)
    message(FATAL_ERROR "${file}: ${w}x${h}, expected ${width}x${height} stored bottom row first")
  endif()
  if(NOT bits EQUAL 8 OR NOT compression EQUAL 0)
    message(FATAL_ERROR "${file}: must be 8-bit indexed and uncompressed")
  endif()
  if(used EQUAL 0)
    set(used 256)
  endif()
  if(used LESS colours)
    message(FATAL_ERROR "${file}: ${used} colours, expected at least ${colours}")
  endif()
  math(EXPR rem "${width} % 4")
  if(NOT rem EQUAL 0)
    message(FATAL_ERROR "${file}: rows are padded unless the width is a multiple of 4")
  endif()

  math(EXPR table_offset "14 + ${info_size}")
  math(EXPR table_bytes "${colours} * 4")
  file(READ "${file}" table OFFSET ${table_offset} LIMIT ${table_bytes} HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])[0-9a-f][0-9a-f]" "\\1"
         palette "${table}")

  math(EXPR pixel_bytes "${width} * ${height}")
  read_hex("${file}" ${data_offset} ${pixel_bytes} pixels)
  set(${pixels_out} "${pixels}" PARENT_SCOPE)
  set(${palette_out} "${palette}" PARENT_SCOPE)
endfunction()

# All integers of a text file; '#' starts a comment that runs to the line end.
function(read_numbers file out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: missing")
  endif()
  file(STRINGS "${file}" lines)
  set(numbers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(REGEX MATCHALL "-?[0-9]+" found "${line}")
    list(APPEND numbers ${found})
  endforeach()
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

function(embed_pictures)
  read_indexed_bmp("${ASSETS_DIR}/font_sheet.bmp" 320 256 10 font_pixels font_palette)
  read_indexed_bmp("${ASSETS_DIR}/logo.bmp" 640 300 256 logo_pixels logo_palette)
  hex_to_initialiser("${font_pixels}" font_pixels)
  hex_to_initialiser("${font_palette}" font_palette)
  hex_to_initialiser("${logo_pixels}" logo_pixels)
  hex_to_initialiser("${logo_palette}" logo_palette)

  read_numbers("${ASSETS_DIR}/glyph_table.txt" glyphs)
  list(LENGTH glyphs count)
  if(NOT count EQUAL 235)
    message(FATAL_ERROR "glyph_table.txt: ${count} numbers, expected 47 rows of 5")
  endif()
  set(glyph_rows "")
  foreach(row RANGE 0 46)
    math(EXPR first "${row} * 5")
    list(SUBLIST glyphs ${first} 5 fields)
    list(JOIN fields ", " fields)
    string(APPEND glyph_rows "    {${fields}},\n")
  endforeach()

  # The text goes in as bytes exactly as stored, so no line ending or
  # encoding is changed on the way; the zero byte ends it.
  if(NOT EXISTS "${ASSETS_DIR}/scroll_text.txt")
    message(FATAL_ERROR "${ASSETS_DIR}/scroll_text.txt: missing")
  endif()
  file(READ "${ASSETS_DIR}/scroll_text.txt" text HEX)
  hex_to_initialiser("${text}" text)
  string(REGEX REPLACE "0x([0-9a-f][0-9a-f])" "'\\\\x\\1'" text "${text}")

  file(WRITE "${OUTPUT}.tmp" "// Generated from the files in assets/ by cmake/EmbedAssets.cmake; edit those instead.
#include \"assets/built_in_arrays.h\"

namespace assets {

const uint8_t FontSheet[kBuiltInSheetWidth * kBuiltInSheetHeight] = {
${font_pixels}
};

const uint8_t FontPalette[kBuiltInFontColours * 3] = {
${font_palette}
};

const BuiltInGlyph GlyphTable[kBuiltInGlyphCount] = {
${glyph_rows}};

const uint8_t LogoImage[kBuiltInLogoWidth * kBuiltInLogoHeight] = {
${logo_pixels}
};

const uint8_t LogoPalette[kBuiltInLogoColours * 3] = {
${logo_palette}
};

// Character literals keep every byte's value whether char is signed or not.
const char ScrollText[] = {
${text}
    0,
};

}  // namespace assets
")
endfunction()

function(embed_random)
  read_numbers("${ASSETS_DIR}/random_table.txt" randoms)
  list(LENGTH randoms count)
  if(NOT count EQUAL 500)
    message(FATAL_ERROR "random_table.txt: ${count} values, expected 500")
  endif()
  set(random_rows "")
  set(column 0)
  foreach(value IN LISTS randoms)
    if(column EQUAL 0)
      string(APPEND random_rows "   ")
    endif()
    string(APPEND random_rows " ${value},")
    math(EXPR column "(${column} + 1) % 16")
    if(column EQUAL 0)
      string(APPEND random_rows "\n")
    endif()
  endforeach()

  file(WRITE "${OUTPUT}.tmp" "// Generated from assets/random_table.txt by cmake/EmbedAssets.cmake; edit that instead.
#include \"gfx/random.h\"

namespace gfx {

const int32_t RandomTable[kRandomTableSize] = {
${random_rows}
};

}  // namespace gfx
")
endfunction()

# The full font's sheet is as tall as its glyphs need: its height comes from the file.
function(embed_full_font)
  set(sheet "${ASSETS_DIR}/full_font_sheet.bmp")
  if(NOT EXISTS "${sheet}")
    message(FATAL_ERROR "${sheet}: missing")
  endif()
  read_le("${sheet}" 22 4 height)
  read_indexed_bmp("${sheet}" 320 ${height} 10 pixels palette)
  hex_to_initialiser("${pixels}" pixels)
  hex_to_initialiser("${palette}" palette)
  read_numbers("${ASSETS_DIR}/full_glyph_table.txt" numbers)
  list(LENGTH numbers count)
  math(EXPR glyphs "${count} / 6")
  math(EXPR whole "${glyphs} * 6")
  if(NOT whole EQUAL count OR glyphs EQUAL 0)
    message(FATAL_ERROR "full_glyph_table.txt: ${count} numbers, expected rows of 6")
  endif()
  set(rows "")
  math(EXPR last "${glyphs} - 1")
  foreach(row RANGE 0 ${last})
    math(EXPR first "${row} * 6")
    list(SUBLIST numbers ${first} 6 fields)
    list(JOIN fields ", " fields)
    string(APPEND rows "    {${fields}},\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp" "// Generated from assets/full_font_sheet.bmp and assets/full_glyph_table.txt by
// cmake/EmbedAssets.cmake; edit those (through tools/art) instead.
#include \"assets/full_font_arrays.h\"

namespace assets {

const int32_t kFullFontSheetHeight = ${height};
const int32_t kFullFontGlyphCount = ${glyphs};

const uint8_t FullFontSheet[] = {
${pixels}
};

const uint8_t FullFontPalette[kBuiltInFontColours * 3] = {
${palette}
};

const FullFontGlyph FullFontGlyphs[] = {
${rows}};

}  // namespace assets
")
endfunction()

function(embed_song)
  set(count_hex "00000000")
  set(bytes "")
  set(count 0)
  if(SONG AND EXISTS "${SONG}")
    file(SIZE "${SONG}" count)
    file(READ "${SONG}" bytes HEX)
    math(EXPR count_hex "${count}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${count_hex}" 2 -1 count_hex)
    string(LENGTH "${count_hex}" len)
    while(len LESS 8)
      set(count_hex "0${count_hex}")
      math(EXPR len "${len} + 1")
    endwhile()
    string(TOLOWER "${count_hex}" count_hex)
  endif()
  # Byte count first, least significant byte first.
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" count_le "${count_hex}")
  hex_to_initialiser("${count_le}${bytes}" image)
  file(WRITE "${OUTPUT}.tmp" "// Generated from assets/song.xm by cmake/EmbedAssets.cmake (${count} bytes).
#include \"assets/song_image.h\"

namespace assets {

const uint8_t songImage[] = {
${image}
};

}  // namespace assets
")
endfunction()

if(PART STREQUAL "pictures")
  embed_pictures()
elseif(PART STREQUAL "fullfont")
  embed_full_font()
elseif(PART STREQUAL "random")
  embed_random()
elseif(PART STREQUAL "song")
  embed_song()
else()
  message(FATAL_ERROR "PART must be pictures, random or song")
endif()
# Written aside and renamed, so an interrupted run never leaves half a file.
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
