# Precompiled headers (-DDWQ_PCH=ON, as CI builds): the standard library and the Qt headers that most sources
# include are parsed once per target instead of once per source. Off by default: ccache does not cache
# compiles that use them, and a source that forgets an include still fails to build without them. Not
# <QApplication>: it brings X11's names (Display, Window) into every source.
set(DWQ_PCH_CORE <algorithm> <array> <cmath> <cstdint> <functional> <limits> <map> <memory> <optional> <set>
    <string> <utility> <vector> <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QList> <QLocale>
    <QObject> <QString> <QStringList> <QVariant> <QColor> <QFont> <QImage> <QPainter>)
set(DWQ_PCH_WIDGETS <QAction> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QRadioButton> <QTableView>
    <QToolButton> <QVBoxLayout> <QWidget>)
set(DWQ_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)

# dwq_precompile(target [WIDGETS] [TEST]): the target's precompiled headers, when DWQ_PCH is on.
function(dwq_precompile target)
  cmake_parse_arguments(A "WIDGETS;TEST" "" "" ${ARGN})
  if(NOT DWQ_PCH)
    return()
  endif()
  set(headers ${DWQ_PCH_CORE})
  if(A_WIDGETS)
    list(APPEND headers ${DWQ_PCH_WIDGETS})
  endif()
  if(A_TEST)
    list(APPEND headers ${DWQ_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# One static library per source folder; every .cpp of the folder belongs to it.
# WIDGETS: the library uses Qt Widgets (for its precompiled headers).
function(dwq_library name)
  cmake_parse_arguments(A "WIDGETS" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    if(A_WIDGETS)
      dwq_precompile(${name} WIDGETS)
    else()
      dwq_precompile(${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# One test executable per test folder, with the shared test main.
# WIDGETS: the main creates a QApplication (else a QGuiApplication).
# SOURCES: only these files of the folder.
function(dwq_test name)
  cmake_parse_arguments(A "WIDGETS" "DIR" "DEPS;SOURCES" ${ARGN})
  if(A_SOURCES)
    list(TRANSFORM A_SOURCES PREPEND ${A_DIR}/ OUTPUT_VARIABLE srcs)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/TestPart.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  # The code under test is compiled as configured; the tests' own sources need no more than -O1, which takes
  # far less compile time than -O3 in a Release build.
  target_compile_options(${name} PRIVATE -Wall -Wextra $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  target_compile_definitions(${name} PRIVATE DWQ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                            DWQ_XLSCELLS_PROGRAM="$<TARGET_FILE:dwq-xlscells>")
  add_dependencies(${name} dwq-xlscells)
  if(A_WIDGETS)
    target_compile_definitions(${name} PRIVATE DWQ_TEST_WIDGETS=1)
    dwq_precompile(${name} WIDGETS TEST)
  else()
    dwq_precompile(${name} TEST)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
