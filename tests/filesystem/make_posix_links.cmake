# Makes, natively, the POSIX symbolic links that the Windows build's tests look at through
# Wine: cmake -DDIR=<folder> -P make_posix_links.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/folder)
file(WRITE ${DIR}/target.txt "abcd")
file(CREATE_LINK ${DIR}/target.txt ${DIR}/file-link SYMBOLIC)
file(CREATE_LINK target.txt ${DIR}/relative-link SYMBOLIC)
file(CREATE_LINK ${DIR}/folder ${DIR}/folder-link SYMBOLIC)
file(CREATE_LINK ${DIR}/gone ${DIR}/dangling SYMBOLIC)
