# The refresh of the certificate cache from the authority's addresses: plain
# C++ over the engine's cache, client and chain engine.
add_library(settings_refresh STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RefreshPkcs7Store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefreshReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefreshRoots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefreshStore.cpp)
velt_source_root(settings_refresh)
target_link_libraries(settings_refresh PUBLIC engine_crypt velt_sys velt_rtl platform_crypt)
