# The wizard's main form, its pages, the About box and the program block.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(wizard_forms STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/QRBWizardFormUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PageErrorFrameUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AboutFormUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Page1FrameUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Page2FrameUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QRBDownloadErrorFormUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Page3FrameUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PageHeader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QRBCopyMoveFormUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FileExistFormUnit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/WizardProgram.cpp)
velt_source_root(wizard_forms)
target_link_libraries(wizard_forms PUBLIC wizard_doc wizard_images wizard_tree platform_ui engine_check Qt6::Widgets)

add_executable(VeltZQSignCheckWizard ${CMAKE_CURRENT_SOURCE_DIR}/VeltZQSignCheckWizard.cpp)
velt_source_root(VeltZQSignCheckWizard)
target_link_libraries(VeltZQSignCheckWizard PRIVATE wizard_forms)

# Page 1's document browser, the certificate list and the certificate viewer.
file(GLOB wizard_page1_units CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/QRBBrowser*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/QRBCertList*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CertViewer*.cpp)
target_sources(wizard_forms PRIVATE ${wizard_page1_units})
