# Unity builds (VERHOLT_UNITY=ON; scripts/test builds this way): the sources of
# each library, tool, test, benchmark and fuzz program are compiled in batches
# of VERHOLT_UNITY_BATCH files, one translation unit a batch, which parses the
# shared headers once a batch instead of once a file.
#
# Files of one batch share their anonymous namespaces, static functions and
# file-scope declarations: two helpers of the same name in two files of a batch
# are a redefinition. Rename one of them, or have the file compiled on its own:
# list it below (a path from the source root; * matches within a name) with a
# word on why. Batches are cut by the order of the files, so a new file can
# bring two old files together: the compiler names both files of a clash.
set(VERHOLT_UNITY_SEPARATE
    Client/net/MessageRoutes*.cpp        # each has its own route table kRoutes and route kinds
    Client/pack/TextTable.cpp            # IsSeparator, as PackArchive.cpp
    Client/EngineLibs/OBJ/ResMesh.cpp    # Fail, CopyBytes: the readers' own helpers
    Client/EngineLibs/OBJ/ItemModel.cpp  # Fail
    tests/net/Dispatcher*Test.cpp        # SetInt, Message: each family's own message builders
    tests/pack/PackArchiveTest.cpp       # Image as FileManagerTest.cpp, Listing as PackWriterTest.cpp
    tests/net/ItemWindowClicksTest.cpp   # ShownIds, TypeOf as the confirmations test; keeps the batches of test_net
    Client/ui/CatalogWindowContents.cpp  # kGoods*, as the cash-shop clicks; keeps the batches of the game library
    Client/platform/GlWorldProgram.cpp   # keeps the batches of the platform library
)

if(VERHOLT_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VERHOLT_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A type of an anonymous namespace used by a class of an included .cpp
    # file: in a batch every file is included, so this warning means nothing.
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# Marks the listed files in every folder that defines targets; call it after
# the last add_subdirectory.
function(verholt_apply_unity_separate)
  if(NOT VERHOLT_UNITY)
    return()
  endif()
  # The folders this configure added (a binary folder left by an earlier
  # configure with other options does not count).
  get_directory_property(added DIRECTORY ${CMAKE_SOURCE_DIR} SUBDIRECTORIES)
  set(dirs ${CMAKE_SOURCE_DIR})
  foreach(sub tests fuzz bench)
    if(${CMAKE_SOURCE_DIR}/${sub} IN_LIST added)
      list(APPEND dirs ${CMAKE_SOURCE_DIR}/${sub})
    endif()
  endforeach()
  foreach(pattern ${VERHOLT_UNITY_SEPARATE})
    file(GLOB files ${CMAKE_SOURCE_DIR}/${pattern})
    if(files)
      set_source_files_properties(${files} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
