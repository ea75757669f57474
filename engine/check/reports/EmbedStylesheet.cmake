# Turns one report stylesheet into a C++ source holding its bytes.
#   cmake -DINPUT=<xsl> -DCOMMON=<ReportCommon.xsl> -DOUTPUT=<cpp> -DSYMBOL=<name> -P EmbedStylesheet.cmake
# The line "<!-- #include ReportCommon.xsl -->" of the stylesheet is replaced by the
# templates between the markers of the common file, so each compiled stylesheet
# stands alone.
file(READ "${INPUT}" text)
file(READ "${COMMON}" common)
string(FIND "${common}" "<!-- common begin -->" begin)
string(FIND "${common}" "<!-- common end -->" end)
if(begin EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "${COMMON}: markers missing")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${common}" ${begin} ${length} templates)
string(FIND "${text}" "<!-- #include ReportCommon.xsl -->" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${INPUT}: include line missing")
endif()
string(REPLACE "<!-- #include ReportCommon.xsl -->" "${templates}" text "${text}")

set(joined "${OUTPUT}.xsl")
file(WRITE "${joined}" "${text}")
file(READ "${joined}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${SYMBOL}[] = {\n${bytes}0x00};\n"
  "extern const std::size_t ${SYMBOL}Size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
