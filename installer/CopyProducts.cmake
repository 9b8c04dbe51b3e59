# Copies the plug-in bundle and the help manuals beside it ("NAME *.pdf",
# which the help centre looks for beside the installed bundle) into the
# installer's products folder, and writes the list of shipped files (relative
# path and SHA-256 digest, one C++ initialiser a line) that is compiled into
# the installer. The list is rewritten only when it changes, so the installer
# is rebuilt only then.
#   cmake -DBUNDLE=... -DPRODUCTS=... -DMANIFEST=... -P CopyProducts.cmake
get_filename_component(_name ${BUNDLE} NAME)
get_filename_component(_beside ${BUNDLE} DIRECTORY)
file(REMOVE_RECURSE ${PRODUCTS}/${_name})
file(GLOB _old_manuals LIST_DIRECTORIES false "${PRODUCTS}/${_name} *.pdf")
if(_old_manuals)
  file(REMOVE ${_old_manuals})
endif()
file(MAKE_DIRECTORY ${PRODUCTS})
file(COPY ${BUNDLE} DESTINATION ${PRODUCTS})
file(GLOB _manuals LIST_DIRECTORIES false "${_beside}/${_name} *.pdf")
foreach(_manual IN LISTS _manuals)
  file(COPY "${_manual}" DESTINATION ${PRODUCTS})
endforeach()
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${PRODUCTS} ${PRODUCTS}/${_name}/*)
file(GLOB _manual_files LIST_DIRECTORIES false RELATIVE ${PRODUCTS} "${PRODUCTS}/${_name} *.pdf")
list(APPEND _files ${_manual_files})
list(SORT _files)
set(_text "// Written by the build: the installer's shipped files and their SHA-256 digests.\n")
foreach(_file IN LISTS _files)
  file(SHA256 ${PRODUCTS}/${_file} _digest)
  string(APPEND _text "{\"${_file}\", \"${_digest}\"},\n")
endforeach()
set(_old "")
if(EXISTS ${MANIFEST})
  file(READ ${MANIFEST} _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE ${MANIFEST} "${_text}")
endif()
