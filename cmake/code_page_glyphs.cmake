# The glyphs that the screen's pictures draw text with: the IBM PC's 8 x 8 font for code page 437,
# written at configure time into a source of the build as a table of 256 glyphs of 8 rows.
#
# console-data ships that font for code page 865, which differs from 437 in three places only
# (ø, Ø and ¤ where 437 has ¢, ¥ and »), and for code page 850, which holds those three glyphs
# elsewhere. Other console fonts come with Unicode tables that send the double-line box
# characters to the single ones, lack a few of the characters and misdraw several Greek letters.

# The 256 glyphs of an 8-row PSF1 font, each 16 hexadecimal digits, into the list `out`.
function(velk_read_8_row_font path out)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The console font ${path} is missing: scripts/setup installs "
                            "console-data, which holds it.")
    endif()
    set(plain "${CMAKE_BINARY_DIR}/generated/font.psf")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated")
    execute_process(COMMAND gzip -dc "${path}" OUTPUT_FILE "${plain}" RESULT_VARIABLE failed)
    file(READ "${plain}" hex HEX)
    file(REMOVE "${plain}")
    string(LENGTH "${hex}" digits)
    string(SUBSTRING "${hex}" 0 4 magic)
    string(SUBSTRING "${hex}" 6 2 height)
    # The header is 4 bytes, the glyphs 8 bytes each.
    if(failed OR digits LESS 4104 OR NOT magic STREQUAL "3604" OR NOT height STREQUAL "08")
        message(FATAL_ERROR "${path} is not a PSF1 console font of 8 rows")
    endif()
    set(glyphs "")
    foreach(index RANGE 255)
        math(EXPR at "8 + ${index} * 16")
        string(SUBSTRING "${hex}" ${at} 16 glyph)
        list(APPEND glyphs ${glyph})
    endforeach()
    set(${out} ${glyphs} PARENT_SCOPE)
endfunction()

# Writes the table as the definition of velk::CodePageGlyphs into the source `output`.
function(velk_write_code_page_glyphs fonts output)
    set(nordic_font "${fonts}/cp865-8x8.psf.gz")
    set(multilingual_font "${fonts}/cp850-8x8.psf.gz")
    velk_read_8_row_font("${nordic_font}" nordic)
    velk_read_8_row_font("${multilingual_font}" multilingual)
    # ¢ and ¥ lie at 0xBD and 0xBE in code page 850, and » at 0xAF as in 437.
    foreach(place IN ITEMS "155 189" "157 190" "175 175")
        separate_arguments(place)
        list(GET place 0 to)
        list(GET place 1 from)
        list(GET multilingual ${from} glyph)
        list(REMOVE_AT nordic ${to})
        list(INSERT nordic ${to} ${glyph})
    endforeach()
    set(rows "")
    foreach(glyph IN LISTS nordic)
        string(REGEX REPLACE "(..)" "0x\\1, " glyph "${glyph}")
        string(APPEND rows "    ${glyph}\n")
    endforeach()
    file(WRITE "${output}.new"
         "// Made by CMake from ${nordic_font} and ${multilingual_font}; do not edit.\n"
         "#include \"machine/code_page_font.hpp\"\n\n"
         "namespace velk {\n\n"
         "const std::array<uint8_t, 256 * GlyphHeight> CodePageGlyphs = {\n${rows}};\n\n"
         "} // namespace velk\n")
    # Rewritten only when it changes, so that configuring again rebuilds nothing.
    configure_file("${output}.new" "${output}" COPYONLY)
    file(REMOVE "${output}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${nordic_font}"
                 "${multilingual_font}")
endfunction()
