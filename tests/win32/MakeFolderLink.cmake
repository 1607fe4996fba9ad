# Makes the folder link that the Windows build's tests read under Wine, which cannot make
# links itself: FOLDER/folder holding a file, and FOLDER/folder-link pointing to it.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/folder)
file(WRITE ${FOLDER}/folder/file "bytes")
file(CREATE_LINK folder ${FOLDER}/folder-link SYMBOLIC)
