# The built-in data (skin images, default formula set) laid out in the build tree the way
# an installed copy has it in share/ostrel: every program, test and benchmark of the build
# tree sits one folder below one of these roots, so the programs find the data in their
# parent folder by the same rule that finds ../share/ostrel after an install.
set(OSTREL_SKIN_SOURCE ${CMAKE_SOURCE_DIR}/data/skin/Default)
set(OSTREL_FORMULA_SOURCE ${CMAKE_SOURCE_DIR}/data/formulas)
file(GLOB OSTREL_SKIN_IMAGES CONFIGURE_DEPENDS ${OSTREL_SKIN_SOURCE}/*.png)
file(GLOB_RECURSE OSTREL_FORMULA_FILES CONFIGURE_DEPENDS ${OSTREL_FORMULA_SOURCE}/*)

set(builtin_stamp ${CMAKE_BINARY_DIR}/builtin-data.stamp)
set(builtin_copies)
foreach(root src tests tests/platform bench)
  set(dir ${CMAKE_BINARY_DIR}/${root})
  list(APPEND builtin_copies
       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/Skin/Default
       COMMAND ${CMAKE_COMMAND} -E copy ${OSTREL_SKIN_IMAGES} ${dir}/Skin/Default/
       # A formula removed from the sources leaves the copy as well.
       COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/formulas
       COMMAND ${CMAKE_COMMAND} -E copy_directory ${OSTREL_FORMULA_SOURCE} ${dir}/formulas)
endforeach()
add_custom_command(OUTPUT ${builtin_stamp}
                   ${builtin_copies}
                   COMMAND ${CMAKE_COMMAND} -E touch ${builtin_stamp}
                   DEPENDS ${OSTREL_SKIN_IMAGES} ${OSTREL_FORMULA_FILES}
                   COMMENT "Laying out the built-in data next to the programs")
add_custom_target(ostrel_builtin_data DEPENDS ${builtin_stamp})
# Every program links the platform library, so building any of them lays the data out.
add_dependencies(ostrel_platform ostrel_builtin_data)
