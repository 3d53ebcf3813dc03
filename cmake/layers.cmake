# The program's layers: one static library per folder of src/, each linking
# only layers below it, so that the build itself keeps the dependencies
# pointing down:
#
#   lwdriver    src/driver    the command line, the run modes, the run loops
#   lwjobs      src/jobs      the job file, section plans, check, export, run log
#   lwtokens    src/tokens    the token engine and its providers
#   lwplatform  src/platform  the operating system behind narrow interfaces,
#                             with src/platform/win32 or src/platform/posix
#   lwlnk       src/lnk       the link file formats, pure
#   lwini       src/ini       the project's own INI reader and the encoding of
#                             a file's text, pure
#   lwcommon    src/common    small pure helpers (errors, letter case, text
#                             conversion), needing nothing
#
# lnk and ini stand side by side: both link common alone, neither sees the
# other, and the platform links both.
#
# A file sees the headers of its own layer and of the layers its layer links,
# and nothing else: a layer's include root is a folder of the build tree
# holding a single entry, the symbolic link <layer> -> src/<layer>. So
# "jobs/job_file.h" is found only by code that links lwjobs, and an include
# that runs back up fails to compile ("No such file or directory"). Compiler
# messages name headers by that path (build/<preset>/layers/<layer>/...),
# which is the same file as src/<layer>/....

set(LW_LAYERS "")  # bottom first, as declared
# LW_SEES_<layer>: the layers below <layer> whose headers it sees, the ones it
# links and theirs.

# lw_add_layer(<layer> [FOLDERS <more folders under src/>] [LINKS <layers>])
#   Builds src/<layer>/*.cc (and each extra folder's *.cc), but for the unit
#   tests (*_test.cc) and the program's main routine (main.cc), as lw<layer>.
#   LINKS names the layers its code uses; each must be declared already,
#   which keeps the order of the declarations the order of the layers.
function(lw_add_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LINKS")
  set(sources "")
  foreach(folder ${layer} ${arg_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cc)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cc$")

  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC RESULT failed)
  if(failed)
    message(FATAL_ERROR "Cannot make the include root of layer ${layer} (${root}/${layer}): ${failed}")
  endif()

  add_library(lw${layer} STATIC ${sources})
  target_include_directories(lw${layer} PUBLIC ${root})
  target_compile_options(lw${layer} PRIVATE ${LW_WARNINGS})
  set(sees "")
  foreach(below ${arg_LINKS})
    if(NOT below IN_LIST LW_LAYERS)
      message(FATAL_ERROR "Layer ${layer} links ${below}, which is not a layer below it")
    endif()
    target_link_libraries(lw${layer} PUBLIC lw${below})
    list(APPEND sees ${below} ${LW_SEES_${below}})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set(LW_SEES_${layer} ${sees} PARENT_SCOPE)
  set(LW_LAYERS ${LW_LAYERS} ${layer} PARENT_SCOPE)
endfunction()

# lw_add_layer_probe(<from> <to>): a test that compiles a file of layer
# <from> including a header of layer <to> (tests/layers/upward_include.cc)
# and passes only when the compiler answers that it cannot find the header.
# The probes are built by their tests alone.
function(lw_add_layer_probe from to)
  file(GLOB headers ${CMAKE_SOURCE_DIR}/src/${to}/*.h)
  list(SORT headers)
  list(GET headers 0 header)
  file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR}/src ${header})
  set(probe lw_probe_${from}_${to})
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layers/upward_include.cc)
  target_compile_definitions(${probe} PRIVATE LW_UPWARD_HEADER="${header}")
  target_link_libraries(${probe} PRIVATE lw${from})
  set(test layers_${from}_cannot_include_${to})
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
  # GCC: "lnk/x.h: No such file or directory"; clang: "'lnk/x.h' file not found".
  string(REPLACE "." "\\." pattern ${header})
  set_tests_properties(${test} PROPERTIES
    PASS_REGULAR_EXPRESSION "${pattern}(: No such file|' file not found)"
    RESOURCE_LOCK build_tree)
endfunction()

# lw_add_layer_tests(): for each layer but the top one, a probe that it cannot
# include a header of the layer declared above it; and for each layer, one
# that it cannot include a layer declared below it that it does not link
# (side by side, as lnk and ini).
function(lw_add_layer_tests)
  set(below "")
  foreach(layer ${LW_LAYERS})
    if(below)
      lw_add_layer_probe(${below} ${layer})
    endif()
    foreach(lower ${LW_LAYERS})
      if(lower STREQUAL layer)
        break()
      endif()
      if(NOT lower IN_LIST LW_SEES_${layer})
        lw_add_layer_probe(${layer} ${lower})
      endif()
    endforeach()
    set(below ${layer})
  endforeach()
endfunction()
