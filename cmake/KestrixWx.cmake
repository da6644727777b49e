# wxWidgets for GTK 3 with every part the program uses (web view, docking, HTML
# help), as one target: kx_wx. Included by the
# folders that use the GUI kit; the target is made once.
if(NOT TARGET kx_wx)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview aui html core base)
  add_library(kx_wx INTERFACE IMPORTED GLOBAL)
  target_include_directories(kx_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(kx_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(kx_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(kx_wx INTERFACE ${wxWidgets_LIBRARIES})
endif()
