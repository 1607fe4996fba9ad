# Makes the folder link that the Windows build's tests read under Wine, which cannot make
# links itself: FOLDER/folder holding a file, and two links to it, one to be removed.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/folder)
file(WRITE ${FOLDER}/folder/file "bytes")
foreach(link folder-link removable-link)
  file(CREATE_LINK folder ${FOLDER}/${link} SYMBOLIC)
endforeach()
