# Compiler settings every target of the project shares: link tessary_settings.
add_library(tessary_settings INTERFACE)
target_compile_features(tessary_settings INTERFACE cxx_std_20)
if(MSVC)
  # The sources hold Chinese literals: read and store them as UTF-8 whatever the system code page.
  target_compile_options(tessary_settings INTERFACE /utf-8 /W4 /permissive- /Zc:__cplusplus)
else()
  target_compile_options(tessary_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
endif()
if(MINGW)
  # One portable tessary.exe: the C and C++ runtimes are linked in, no MinGW DLLs to ship.
  target_link_options(tessary_settings INTERFACE -static)
endif()
target_compile_definitions(tessary_settings INTERFACE
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS)

if(TESSARY_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(tessary_settings INTERFACE ${_san})
  target_link_options(tessary_settings INTERFACE ${_san})
endif()

# tessary_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI])
# One test program per call; GUI test programs start a QApplication (offscreen in CTest) and get
# the windows' test support, the others a QCoreApplication and the widget-free fixtures only.
function(tessary_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE tessary_test_gui_main tessary_test_support)
  else()
    target_link_libraries(${T_NAME} PRIVATE tessary_test_core_main tessary_test_fixtures)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tessary_settings)
  # gtest_discover_tests flattens PROPERTIES into one plain list on its way to CTest, so an
  # ENVIRONMENT value holding several variables would arrive as its first variable alone. CTest
  # adds up repeated ENVIRONMENT entries: each variable gets its own.
  set(env
    QT_QPA_PLATFORM=offscreen
    TESSARY_CORPUS_DIR=${PROJECT_SOURCE_DIR}/../shared/corpus
    TESSARY_SOURCE_DIR=${PROJECT_SOURCE_DIR})
  set(env_properties)
  foreach(variable IN LISTS env)
    list(APPEND env_properties ENVIRONMENT "${variable}")
  endforeach()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${env_properties} TIMEOUT 300)
endfunction()
