# Includes are written from the top of the tree ("platform/TextFile.h").
# Each folder's library puts on the include path of what links it only its
# own folder: a root in the build tree that holds one link, named after the
# folder, to the folder. So a library, and a program or test that links
# it, sees the folders of the libraries it links (directly, or publicly
# through them), and an include of any other folder fails to compile.
# scripts/layer-includes checks the finer rules of docs/architecture.md
# (a folder seen through a library's headers is still not the folder's to
# include), which linking cannot express.

# out: the include root that holds folder (a path from the top of the
# tree: "platform", "tests") and nothing else.
function(arccos_include_root out folder)
  set(root "${PROJECT_BINARY_DIR}/include-roots/${folder}")
  get_filename_component(link_folder "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${link_folder}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# The library target's folder (the current source folder's name), put on
# the include path of the target and of everything that links it.
function(arccos_expose_folder target)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  arccos_include_root(root "${folder}")
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
