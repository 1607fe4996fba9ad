# Makes, natively, POSIX symbolic links for the Windows build's tests to look at through
# Wine, which cannot make links itself:
#   cmake -DDIR=<folder> -DFOLDERS=<name>,... -DFILES=<name>=<text>,...
#         -DLINKS=<name>=<target>,... -P MakePosixLinks.cmake
# DIR is made afresh, then the folders, files and links in it; each target is written into
# its link as given, relative to the link's folder or absolute. Commas separate the entries
# because a semicolon would split the command line. veltrane_add_posix_links (Testing.cmake)
# runs this script as a test fixture.
foreach(kind FOLDERS FILES LINKS)
  string(REPLACE "," ";" ${kind} "${${kind}}")
endforeach()

file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
foreach(folder IN LISTS FOLDERS)
  file(MAKE_DIRECTORY ${DIR}/${folder})
endforeach()
foreach(file IN LISTS FILES)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${file}")
  file(WRITE ${DIR}/${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(link IN LISTS LINKS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${link}")
  file(CREATE_LINK ${CMAKE_MATCH_2} ${DIR}/${CMAKE_MATCH_1} SYMBOLIC)
endforeach()
