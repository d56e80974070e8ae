# Writes the C example of README.md (between its example markers) to OUT, so that the text a
# host developer copies is the text that is built and run.
file(READ ${README} text)
string(REGEX MATCH "<!-- example: upload.c -->\n```c\n(.*)```\n<!-- end example -->" found "${text}")
if(NOT found)
  message(FATAL_ERROR "README.md has no example between its markers")
endif()
file(WRITE ${OUT}.new "${CMAKE_MATCH_1}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
