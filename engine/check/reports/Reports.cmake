# The four report stylesheets, compiled into engine_check and looked up by their
# resource numbers (GetReportStylesheet).
set(_velt_reports
  101 StandardReport
  102 ShortReport
  103 FullReport
  104 InputControlProtocol)
set(_velt_reports_dir ${CMAKE_CURRENT_LIST_DIR})
set(_velt_reports_out ${CMAKE_CURRENT_BINARY_DIR}/reports)
list(LENGTH _velt_reports _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _velt_reports ${_i} _id)
  list(GET _velt_reports ${_j} _name)
  set(_out ${_velt_reports_out}/ReportStylesheet${_id}.cpp)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_velt_reports_dir}/${_name}.xsl -DCOMMON=${_velt_reports_dir}/ReportCommon.xsl
            -DOUTPUT=${_out} -DSYMBOL=kReportStylesheet${_id} -P ${_velt_reports_dir}/EmbedStylesheet.cmake
    DEPENDS ${_velt_reports_dir}/${_name}.xsl ${_velt_reports_dir}/ReportCommon.xsl
            ${_velt_reports_dir}/EmbedStylesheet.cmake
    COMMENT "Compiling report stylesheet ${_id} (${_name}.xsl)"
    VERBATIM)
  target_sources(engine_check PRIVATE ${_out})
endforeach()
file(MAKE_DIRECTORY ${_velt_reports_out})
