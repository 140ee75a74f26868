# Helpers shared by the folders' CMake files.

# sarvo_library(NAME): one static library from every .cpp/.h of the current folder.
# Headers are included by their path from the project root: #include "engine/spectr.h".
function(sarvo_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "// ${name} has no sources yet\n")
    set(_srcs ${_empty})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  sarvo_unity_rules(${name})
  sarvo_autogen_follows_sources(${name} "${_srcs}")
endfunction()

# The build compiles the sources of a target in batches (one translation unit per batch, see
# SARVO_UNITY_BUILD): the Qt and library headers are read once per batch instead of once per file,
# which more than halves a first build. A using-directive at file scope would reach the files after
# it in the batch, so a source with one is compiled on its own.
function(sarvo_unity_rules target)
  get_target_property(_srcs ${target} SOURCES)
  foreach(_src ${_srcs})
    if(_src MATCHES "\\.cpp$")
      if(NOT IS_ABSOLUTE ${_src})
        set(_src ${CMAKE_CURRENT_SOURCE_DIR}/${_src})
      endif()
      file(STRINGS ${_src} _directives REGEX "^using namespace ")
      if(_directives)
        set_source_files_properties(${_src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# Qt's moc step of a target runs again when the folder's list of files changes. The glob above
# finds a header added to the folder, but in an existing build the moc step's stamp only follows
# the files it already knew, so the new class would link without its meta-object code: when the
# list differs from the last configure, the stamp is removed.
function(sarvo_autogen_follows_sources name srcs)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL "${srcs}")
    file(WRITE ${_list} "${srcs}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
endfunction()

# Adds a folder when it has a CMakeLists.txt.
function(sarvo_add_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every subfolder of DIR that has a CMakeLists.txt (tests/engine, cli/sarvo-db, ...).
function(sarvo_add_subdirectories dir)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# sarvo_test(NAME LIBS...): a GoogleTest executable from every .cpp of the current folder;
# its tests are registered with CTest one by one. A folder with its own main.cpp links gtest
# without gtest_main (for tests that need a QCoreApplication/QApplication).
function(sarvo_test name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${_srcs})
  sarvo_autogen_follows_sources(${name} "${_srcs}")
  sarvo_unity_rules(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARGN})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${ARGN})
  endif()
  # The tests spend their time in the libraries they test, which keep full optimisation; their own
  # code is compiled for a quicker build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  target_compile_definitions(${name} PRIVATE
    SARVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    SARVO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SARVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests PROPERTIES TIMEOUT 600)
endfunction()

# sarvo_benchmark(NAME LIBS...): a Google Benchmark executable from every .cpp of the folder.
function(sarvo_benchmark name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${_srcs})
  sarvo_unity_rules(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${ARGN})
  target_compile_definitions(${name} PRIVATE SARVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SARVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
